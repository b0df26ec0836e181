#include "runtime/Scheduler.h"

#include "runtime/Installed.h"

#include "runtime/QtScheduler.h"


namespace velmora {

namespace {
Installed<Scheduler> g_installed;
}

Scheduler& Scheduler::shared()
{
    return g_installed.orDefault<QtScheduler>();
}

void Scheduler::setShared(Scheduler* scheduler)
{
    g_installed.set(scheduler);
}

}  // namespace velmora
