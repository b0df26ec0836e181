/*
 * Computes the countdown parts from whole seconds using truncating division; for example, 90 061
 * 000 ms gives 1 day, 1 hour, 1 minute and 1 second.
 */
#include "util/CountdownText.h"

namespace velmora {

qint64 CountdownText::days(qint64 millis)
{
    return millis / 86400000;
}

qint64 CountdownText::hours(qint64 millis)
{
    return (millis / 1000 - days(millis) * 86400) / 3600;
}

qint64 CountdownText::minutes(qint64 millis)
{
    // Only the seconds past the whole hours count, so the result stays below 60.
    return (millis / 1000 - (millis / 3600000) * 3600) / 60;
}

qint64 CountdownText::seconds(qint64 millis)
{
    return (millis / 1000 - (millis / 3600000) * 3600) % 60;
}

QString CountdownText::twoDigits(qint64 value)
{
    return QString::asprintf("%02lld", static_cast<long long>(value));
}

}  // namespace velmora
