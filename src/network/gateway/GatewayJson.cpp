#include "network/gateway/GatewayJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::gateway {

namespace {

// QJsonDocument only takes an object or an array at the top, so a bare value goes in a
// one-element array and its text is cut back out of the brackets.
QByteArray scalarText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

}  // namespace

QJsonValue decodeReply(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return QJsonValue(QJsonValue::Undefined);
    const QJsonArray values = document.array();
    if (values.size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return values.first();
}

QByteArray encodeCompact(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isNull() || value.isUndefined())
        return {};
    return scalarText(value);
}

QString indentedText(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)).trimmed();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)).trimmed();
    if (value.isUndefined())
        return QStringLiteral("null");
    return QString::fromUtf8(scalarText(value));
}

}  // namespace velmora::gateway
