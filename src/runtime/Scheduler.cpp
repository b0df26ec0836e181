#include "runtime/Scheduler.h"

#include "runtime/ServiceSlot.h"

namespace velmora {

Scheduler& Scheduler::shared()
{
    return ServiceSlot<Scheduler>::get();
}

void Scheduler::setShared(Scheduler* scheduler)
{
    ServiceSlot<Scheduler>::replace(scheduler);
}

}  // namespace velmora
