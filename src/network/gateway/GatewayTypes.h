#pragma once

#include <QJsonValue>
#include <QString>

#include <functional>

namespace velmora {

// A transport failure of a gateway request.
struct NetError {
    static constexpr int kTimedOut = -1001;  // the time-out code callers test for
    static constexpr int kCancelled = -999;  // aborted by NetRequestClass::canclAllRequest

    int code = 0;         // kTimedOut, or a negative/HTTP code for other failures
    int httpStatus = 0;   // HTTP status when the server answered with an error status, else 0
    QString message;
};

enum class HttpMethod { Get, Post };

// The decoded reply: an object normally, any JSON value for fragments, undefined when undecodable.
using ReplyCallback = std::function<void(const QJsonValue& reply)>;
using ErrorCallback = std::function<void(const NetError& error)>;

}  // namespace velmora
