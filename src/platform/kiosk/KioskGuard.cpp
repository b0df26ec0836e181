#include "platform/kiosk/KioskGuard.h"

#include "runtime/Scheduler.h"
#include "support/logging/Log.h"

namespace velmora::platform {

KioskGuard::KioskGuard(KioskWindowSystem& windows, Report report, QObject* parent)
    : QObject(parent), m_windows(windows), m_report(std::move(report))
{
    if (!m_report)
        m_report = [](const QString& line) { VLOG_WARN(line); };
}

void KioskGuard::start()
{
    stop();
    m_timer = Scheduler::shared().every(kInterval, this, [this] { check(); });
}

void KioskGuard::stop()
{
    m_timer.cancel();
}

void KioskGuard::check()
{
    const std::vector<KioskWindowSystem::Window> windows = m_windows.lockedWindows();
    KioskWindowId flow = 0;
    bool flowViewable = false;
    for (const KioskWindowSystem::Window& window : windows) {
        const KioskWindowState state = m_windows.state(window.id);
        const KioskRepairs repairs = KioskRepairs::needed(state, window.fullScreen, window.carriesFlow);
        if (repairs.any())
            m_windows.bringBack(window.id, repairs);
        if (window.carriesFlow && !flow) {
            flow = window.id;
            flowViewable = state.viewable;
        }
    }
    if (flow != m_flow) {
        // Another window carries the flow: the grab follows it, and its refusals count afresh.
        m_flow = flow;
        m_holder = 0;
        m_refusals = 0;
        m_refusalReported = false;
    }
    // The server grants a grab only for a window it shows.
    if (flow && flowViewable)
        holdKeyboard(flow);
}

void KioskGuard::holdKeyboard(KioskWindowId window)
{
    if (m_windows.grabKeyboard(window)) {
        if (m_refusalReported)
            m_report(QStringLiteral("kiosk: keyboard grab granted after %1 refusals").arg(m_refusals));
        m_holder = window;
        m_refusals = 0;
        m_refusalReported = false;
        return;
    }
    m_holder = 0;
    ++m_refusals;
    if (m_refusals >= kRefusalsReported && !m_refusalReported) {
        m_refusalReported = true;
        m_report(QStringLiteral("kiosk: the keyboard grab is refused (another program holds the keyboard); "
                                "trying again every %1 ms")
                     .arg(kInterval.count()));
    }
}

}  // namespace velmora::platform
