/*
 * Formats an instant as local date-and-time text; now() takes the instant from the platform
 * clock's wall milliseconds.
 */
#include "util/TimeTexts.h"

#include "platform/clock/SystemClock.h"

namespace velmora {

QString TimeTexts::current(const QDateTime& local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
}

QString TimeTexts::now()
{
    return current(QDateTime::fromMSecsSinceEpoch(platform::SystemClock::shared().wallMillis()));
}

}  // namespace velmora
