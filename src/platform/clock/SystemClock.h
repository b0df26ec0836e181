#pragma once

#include "runtime/ServiceSlot.h"

#include <QtGlobal>

namespace velmora::platform {

// The two clocks of the client: the local wall clock and the time since boot.
class SystemClock {
public:
    virtual ~SystemClock() = default;
    // Local wall-clock milliseconds since 1970 (truncated).
    virtual qint64 wallMillis() const = 0;
    // Whole seconds since boot, or -1 when unknown.
    virtual qint64 uptimeSeconds() const = 0;

    static SystemClock& shared() { return ServiceSlot<SystemClock>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(SystemClock* clock) { ServiceSlot<SystemClock>::replace(clock); }
};

}  // namespace velmora::platform
