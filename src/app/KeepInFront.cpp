#include "app/KeepInFront.h"

#include "platform/activation/AppActivator.h"
#include "runtime/Scheduler.h"

namespace velmora {

KeepInFront::KeepInFront(platform::AppActivator& activator, QObject* parent)
    : QObject(parent), m_activator(activator)
{
}

void KeepInFront::start()
{
    stop();
    // A window already in front is left alone, so a quiet exam costs the window server nothing.
    auto tick = [this] {
        if (!m_activator.isInFront())
            m_activator.activate();
    };
    m_first = Scheduler::shared().post(this, tick);
    m_timer = Scheduler::shared().every(kInterval, this, tick);
}

void KeepInFront::stop()
{
    m_first.cancel();
    m_timer.cancel();
}

}  // namespace velmora
