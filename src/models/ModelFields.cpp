#include "models/ModelFields.h"

#include "runtime/JsonRead.h"

#include <cmath>
#include <limits>

namespace velmora::fields {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Whole values go through the exact reader so a 19-digit id never passes through a double.
qint64 integerOfNumber(const QJsonValue& value)
{
    if (const auto whole = json::integer(value))
        return *whole;
    const double truncated = std::trunc(value.toDouble());
    if (truncated >= 9223372036854775808.0)
        return kMax;
    if (truncated <= -9223372036854775808.0)
        return kMin;
    return static_cast<qint64>(truncated);
}

}  // namespace

qint64 leadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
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
    if (saturated)
        return negative ? kMin : kMax;
    if (negative)
        return value;
    return value == kMin ? kMax : -value;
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
        if (std::fabs(truncated) >= 9223372036854775808.0)
            return QString::number(truncated, 'f', 0);
    }
    return QString::number(integerValue(value));
}

qint64 integerValue(const QJsonValue& value)
{
    if (value.isDouble())
        return integerOfNumber(value);
    if (value.isString())
        return leadingInteger(value.toString());
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return 0;
}

}  // namespace velmora::fields
