/*
 * Reads the wall clock through Qt and the time since boot through clock_gettime.
 */
#include "platform/clock/LinuxSystemClock.h"

#include <QDateTime>

#include <ctime>

namespace velmora::platform {

qint64 LinuxSystemClock::wallMillis() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 LinuxSystemClock::uptimeSeconds() const
{
    timespec ts{};
    // A failed clock_gettime answers -1, the interface's unknown.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return -1;
    return static_cast<qint64>(ts.tv_sec);
}

}  // namespace velmora::platform
