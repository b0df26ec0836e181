/*
 * Converts between QDateTime values and the millisecond counts since 1970 that the gateway uses.
 */
#include "network/clock/ClockDates.h"

namespace velmora {

double ClockDates::secondsBetween(const QDateTime& start, const QDateTime& end)
{
    // The result is negative when end is earlier than start; 1500 ms apart gives 1.5.
    return static_cast<double>(start.msecsTo(end)) / 1000.0;
}

QDateTime ClockDates::fromMillis(qint64 millis)
{
    // Integer division drops the milliseconds toward zero: 1999 gives 1 s, and -1 gives 0.
    return QDateTime::fromSecsSinceEpoch(millis / 1000);
}

qint64 ClockDates::toMillis(const QDateTime& date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

std::optional<QDateTime> ClockDates::fromText(const QString& text)
{
    // fromString reads the text as local time.
    const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace velmora
