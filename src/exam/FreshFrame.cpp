/*
 * Keeps the last camera frame, dropping it on the fourth 250 ms tick with no newer one.
 */
#include "exam/FreshFrame.h"

#include "runtime/Scheduler.h"

namespace velmora {

void FreshFrame::set(const QImage& frame)
{
    m_frame = frame;
    m_ticksSinceFrame = 0;
    // A running timer is reused; a null frame starts none.
    if (m_ageTicks.isActive() || frame.isNull())
        return;
    m_ageTicks = Scheduler::shared().every(kMaxAge / kTicksPerAge, m_owner, [this] {
        if (++m_ticksSinceFrame < kTicksPerAge)
            return;
        m_frame = QImage();
        m_ageTicks.cancel();
    });
}

}  // namespace velmora
