/*
 * Converts loosely typed JSON values into integers or decimal text without throwing. integer
 * accepts whole numbers and unpadded numeric strings. decimalText relies on integer for whole
 * numbers, and the Or helpers wrap both with a fallback.
 */
#include "runtime/JsonRead.h"

#include <QLocale>

#include <cmath>

namespace velmora::json {

std::optional<qint64> integer(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Rejects NaN, infinities, fractions such as 2.5 and magnitudes beyond 2^63 before
        // converting.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9223372036854775808.0)
            return std::nullopt;
        // Integer literals are kept as qint64 by Qt, so this is exact for identifiers.
        const qint64 whole = value.toInteger();
        // toInteger answers 0 for a value that does not fit qint64, so 0 with a nonzero d marks a
        // failure. Exactly 2^63 passes the check above but is rejected here.
        if (whole == 0 && d != 0)
            return std::nullopt;
        return whole;
    }
    if (value.isString()) {
        const QString text = value.toString();
        // toLongLong() skips surrounding blanks; padded text is not an integer here.
        if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return std::nullopt;
        bool ok = false;
        const qint64 parsed = text.toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

std::optional<QString> decimalText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // Whole numbers print all their digits, so a long identifier does not turn into exponent
        // form.
        if (const auto whole = integer(value))
            return QString::number(*whole);
        const double d = value.toDouble();
        // Other finite numbers print in the shortest form that reads back the same: 0.1 gives
        // "0.1".
        if (std::isfinite(d))
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

std::optional<QString> text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

qint64 integerOr(const QJsonObject& object, const QString& key, qint64 fallback)
{
    return integer(object.value(key)).value_or(fallback);
}

QString decimalTextOr(const QJsonObject& object, const QString& key, const QString& fallback)
{
    return decimalText(object.value(key)).value_or(fallback);
}

}  // namespace velmora::json
