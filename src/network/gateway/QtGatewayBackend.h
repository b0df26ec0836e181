#pragma once

#include "network/gateway/GatewayBackend.h"

#include <QList>
#include <QPointer>

class QNetworkReply;

namespace velmora {

// The production transport: requests go out on NetRequestClass::manager(). Every request gets a
// transfer time-out of NetRequestClass::timeout() (no data for that long), reported as
// NetError::kTimedOut. Must be used on the main thread, where the manager lives.
class QtGatewayBackend final : public GatewayBackend {
public:
    QtGatewayBackend() = default;
    // Replies still in flight are dropped without a callback.
    ~QtGatewayBackend() override;
    QtGatewayBackend(const QtGatewayBackend&) = delete;
    QtGatewayBackend& operator=(const QtGatewayBackend&) = delete;

    void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
              BodyCallback onBody, ErrorCallback onFailure) override;
    // Aborts every reply still in flight; each reports NetError::kCancelled.
    void cancelAll() override;

private:
    QList<QPointer<QNetworkReply>> m_inFlight;
};

}  // namespace velmora
