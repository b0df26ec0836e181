#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace velmora::gateway {

// The reply body as JSON, a bare top-level value ("200", "\"ok\"") included; undefined when the
// bytes are not exactly one JSON value.
QJsonValue decodeReply(const QByteArray& body);
// A request body: compact JSON of the value; empty for null/undefined (no body).
QByteArray encodeCompact(const QJsonValue& value);
// The reply as the log shows it: indented JSON, "null" when there was none.
QString indentedText(const QJsonValue& value);

}  // namespace velmora::gateway
