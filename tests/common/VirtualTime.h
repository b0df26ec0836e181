#pragma once

#include "runtime/Scheduler.h"
#include "runtime/VirtualScheduler.h"

namespace velmora::test {

// Installs a virtual-time scheduler as the shared one for the lifetime of the object.
class VirtualTime {
public:
    VirtualTime() { Scheduler::setShared(&scheduler); }
    ~VirtualTime() { Scheduler::setShared(nullptr); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    VirtualScheduler scheduler;
};

}  // namespace velmora::test
