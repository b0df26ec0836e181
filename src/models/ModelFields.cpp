#include "models/ModelFields.h"

#include "runtime/JsonRead.h"

#include <cmath>
#include <limits>
#include <optional>

namespace velmora::fields {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

constexpr double kTwoTo63 = 9223372036854775808.0;

// An integer as read, and whether reading it ran past the 64-bit range (the value is then the
// bound on that side).
struct Reading {
    qint64 value = 0;
    bool saturated = false;
};

// Whole values go through the exact reader so a 19-digit id never passes through a double.
Reading integerOfNumber(const QJsonValue& value)
{
    if (const auto whole = json::integer(value))
        return {*whole};
    const double truncated = std::trunc(value.toDouble());
    if (truncated >= kTwoTo63 || std::isnan(truncated))
        return {kMax, true};
    if (truncated < -kTwoTo63)
        return {kMin, true};
    return {static_cast<qint64>(truncated)};
}

// The leading integer of a text; nothing when no digit follows the blanks and the sign.
std::optional<Reading> scanLeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    // Accumulate as a negative number so the minimum is reachable without overflow.
    qint64 value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (saturated)
            continue;
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (i == firstDigit)
        return std::nullopt;
    if (saturated)
        return Reading{negative ? kMin : kMax, true};
    if (negative)
        return Reading{value};
    return value == kMin ? Reading{kMax, true} : Reading{-value};
}

}  // namespace

qint64 leadingInteger(QStringView text)
{
    return scanLeadingInteger(text).value_or(Reading{}).value;
}

std::optional<qint64> readableInteger(const QJsonValue& value)
{
    std::optional<Reading> reading;
    if (value.isDouble())
        reading = integerOfNumber(value);
    else if (value.isString())
        reading = scanLeadingInteger(value.toString());
    if (!reading || reading->saturated)
        return std::nullopt;
    return reading->value;
}

QString textValue(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return json::decimalText(value).value_or(QString());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

QString decimalTextValue(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() && !json::integer(value)) {
        // A whole number beyond 64 bits keeps its own digits rather than a saturated bound.
        const double truncated = std::trunc(value.toDouble());
        if (std::fabs(truncated) >= kTwoTo63)
            return QString::number(truncated, 'f', 0);
    }
    return QString::number(integerValue(value));
}

qint64 integerValue(const QJsonValue& value)
{
    if (value.isDouble())
        return integerOfNumber(value).value;
    if (value.isString())
        return leadingInteger(value.toString());
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return 0;
}

}  // namespace velmora::fields
