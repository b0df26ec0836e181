/*
 * Turns JSON values into text for log lines and parses text back; only objects and arrays are
 * handled, because QJsonDocument holds nothing else.
 */
#include "util/JsonText.h"

#include "runtime/Console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace velmora {

QString JsonText::pretty(const QJsonValue& value)
{
    QJsonDocument document;
    if (value.isObject())
        document = QJsonDocument(value.toObject());
    else if (value.isArray())
        document = QJsonDocument(value.toArray());
    else
        return {};
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

QString JsonText::singleLine(const QJsonValue& value)
{
    QString text = pretty(value);
    text.remove(QLatin1Char('\r'));
    // Only the line breaks are removed; the indentation spaces stay between the tokens.
    text.remove(QLatin1Char('\n'));
    return text;
}

std::optional<QJsonValue> JsonText::parse(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        Console::line(QStringLiteral("json解析失败：%1").arg(error.errorString()));
        return std::nullopt;
    }
    // Any parsed document that is not an object is returned as an array.
    if (document.isObject())
        return QJsonValue(document.object());
    return QJsonValue(document.array());
}

}  // namespace velmora
