#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora::fields {

// How the models fill their fields from a server dictionary. None of these fails: a missing key,
// a null or a value of an unexpected shape gives the field's empty value.

// Text as sent. The server sends strings; a number becomes its digits (whole numbers exact),
// a boolean "1" or "0", anything else (missing, null, list, object) empty text.
QString textValue(const QJsonValue& value);

// Identifiers and times kept as decimal text: a string unchanged, otherwise the digits of the
// integer value (a fraction truncated toward zero), so a missing key or null gives "0".
QString decimalTextValue(const QJsonValue& value);

// Signed 64-bit: whole numbers exact, fractions truncated toward zero, numbers beyond the range
// saturated; a string by its leading integer (see leadingInteger); a boolean 1 or 0; else 0.
qint64 integerValue(const QJsonValue& value);

// The integer that a text starts with: leading white space skipped, an optional sign, then
// digits up to the first non-digit; 0 when there are none; saturated on overflow.
qint64 leadingInteger(QStringView text);

// The same reading for a time or count that decides what happens next, where 0 would be taken
// as an answer: nothing for a value that holds no integer (no number, no leading digits, a
// boolean, a list) and for one beyond the signed 64-bit range, where integerValue saturates.
std::optional<qint64> readableInteger(const QJsonValue& value);

inline QString text(const QJsonObject& dict, QStringView key) { return textValue(dict.value(key)); }
// Feature flags are the texts "0"/"1", read like any other text.
inline QString flag(const QJsonObject& dict, QStringView key) { return textValue(dict.value(key)); }
inline QString decimalText(const QJsonObject& dict, QStringView key) { return decimalTextValue(dict.value(key)); }
inline qint64 integer(const QJsonObject& dict, QStringView key) { return integerValue(dict.value(key)); }
// A missing key or null still reads as 0, the field's empty value.
inline std::optional<qint64> readableInteger(const QJsonObject& dict, QStringView key)
{
    const QJsonValue value = dict.value(key);
    return value.isUndefined() || value.isNull() ? 0 : readableInteger(value);
}

// A nested dictionary that is present, not null and really an object.
inline bool hasObject(const QJsonObject& dict, QStringView key) { return dict.value(key).isObject(); }

}  // namespace velmora::fields
