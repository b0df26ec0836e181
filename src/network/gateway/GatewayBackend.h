#pragma once

#include "network/gateway/GatewayTypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace velmora {

// The transport under NetRequestClass. Production sends over QNetworkAccessManager; tests may
// install a fake. Callbacks run on the main thread; exactly one of them runs per request.
class GatewayBackend {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using BodyCallback = std::function<void(const QByteArray& body)>;

    virtual ~GatewayBackend() = default;
    virtual void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
                      BodyCallback onBody, ErrorCallback onFailure) = 0;
    virtual void cancelAll() = 0;
};

}  // namespace velmora
