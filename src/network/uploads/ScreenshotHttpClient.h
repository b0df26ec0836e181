#pragma once

#include "network/gateway/GatewayBackend.h"

#include <QList>
#include <QPointer>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

// An HTTP client of its own for the capture reports, apart from the shared gateway client, so its
// 30 s time-out and headers are its own. Main thread only; replies still in flight when it goes
// are dropped without a callback.
class ScreenshotHttpClient final : public GatewayBackend {
public:
    static constexpr std::chrono::milliseconds kTimeout{30000};

    ScreenshotHttpClient();
    ~ScreenshotHttpClient() override;
    ScreenshotHttpClient(const ScreenshotHttpClient&) = delete;
    ScreenshotHttpClient& operator=(const ScreenshotHttpClient&) = delete;

    void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
              BodyCallback onBody, ErrorCallback onFailure) override;
    void cancelAll() override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QPointer<QNetworkReply>> m_inFlight;
};

}  // namespace velmora
