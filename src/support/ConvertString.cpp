#include "support/ConvertString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora {

QJsonValue ConvertString::toArrayOrNSDictionary(const QByteArray& bytes)
{
    if (bytes.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // QJsonDocument only takes an object or an array at the top; wrapping the text in an array lets a
    // bare number or string through. Exactly one element means the text was exactly one value.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return QJsonValue(QJsonValue::Undefined);
    const QJsonArray wrapper = doc.array();
    if (wrapper.size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return wrapper.first();
}

}  // namespace velmora
