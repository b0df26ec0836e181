#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::json {

// Lenient readers for server JSON: they never throw and answer "absent" for anything they cannot read.

// An integer from a whole JSON number (64-bit exact) or from text holding one ("  42" is not).
std::optional<qint64> integer(const QJsonValue& value);
// Decimal text from a number (integers exact, others in shortest form) or the text itself.
std::optional<QString> decimalText(const QJsonValue& value);
// The text of a string value only.
std::optional<QString> text(const QJsonValue& value);
// The integer of object[key]; 0 when absent or unreadable (the reply-code rule).
qint64 integerOr(const QJsonObject& object, const QString& key, qint64 fallback = 0);
// The decimal text of object[key], or the fallback.
QString decimalTextOr(const QJsonObject& object, const QString& key, const QString& fallback = {});

}  // namespace velmora::json
