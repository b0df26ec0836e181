#pragma once

#include "common/LateAnswer.h"

#include "network/gateway/GatewayTypes.h"
#include "network/gateway/NetRequestClass.h"

#include <QJsonObject>

#include <chrono>
#include <optional>

namespace velmora::test {

// One request through the client's gateway client, waited for: the decoded reply, a transport
// failure as {"transport failure": message}, or nothing when no answer came in time. An answer after
// the deadline lands in state the callbacks own.
inline std::optional<QJsonObject> gatewayReply(HttpMethod method, const QString& url, const QJsonObject& body = {},
                                               std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    LateAnswer<QJsonObject> reply;
    const auto onReply = [set = reply.setter()](const QJsonValue& value) { set(value.toObject()); };
    const auto onFailure = [set = reply.setter()](const NetError& error) {
        set(QJsonObject{{QStringLiteral("transport failure"), error.message}});
    };
    if (method == HttpMethod::Get)
        NetRequestClass::NetRequestGET(url, {}, onReply, {}, onFailure);
    else
        NetRequestClass::NetRequestPOST(url, body, onReply, {}, onFailure);
    return reply.wait(deadline);
}

}  // namespace velmora::test
