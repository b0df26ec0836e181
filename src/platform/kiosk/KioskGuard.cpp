#include "platform/kiosk/KioskGuard.h"

#include "runtime/Scheduler.h"
#include "support/logging/Log.h"

#include <algorithm>

namespace velmora::platform {

namespace {

bool isLocked(const std::vector<KioskWindowSystem::Window>& locked, KioskWindowId id)
{
    return std::any_of(locked.begin(), locked.end(), [id](const auto& own) { return own.id == id; });
}

}  // namespace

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
    std::vector<KioskWindowState> states;
    states.reserve(windows.size());
    for (const KioskWindowSystem::Window& window : windows)
        states.push_back(m_windows.state(window.id));

    std::unordered_set<KioskWindowId> seen;
    std::unordered_set<KioskWindowId> unmapped;
    std::unordered_set<KioskWindowId> unviewable;
    std::unordered_map<KioskWindowId, QPoint> placed = m_placed;
    std::unordered_map<KioskWindowId, Asked> asked;
    ++m_pass;
    // The windows behind first: raised after them, the flow stays in front.
    bool behindLifted = false;
    for (size_t i = windows.size(); i-- > 0;)
        behindLifted = repair(windows[i], states[i], windows, asked, behindLifted) || behindLifted;
    for (size_t i = 0; i < windows.size(); ++i) {
        const KioskWindowId id = windows[i].id;
        if (states[i].viewable || m_seen.contains(id))
            seen.insert(id);
        if (states[i].unmapped)
            unmapped.insert(id);
        if (states[i].unviewable || states[i].unheld)
            unviewable.insert(id);
        if (states[i].viewable && !states[i].foreignParent)
            placed[id] = states[i].origin;
        if (windows[i].carriesFlow && states[i].viewable)
            m_flowShown = true;
    }
    m_seen = std::move(seen);
    m_unmapped = std::move(unmapped);
    m_unviewable = std::move(unviewable);
    m_placed.clear();
    for (const KioskWindowSystem::Window& window : windows) {
        if (const auto at = placed.find(window.id); at != placed.end())
            m_placed.insert(*at);
    }
    m_asked = std::move(asked);

    // The server grants a grab only while the window it is made for is shown; the root window
    // always is, so the grab taken for it outlives every window of the flow.
    if (m_flowShown)
        holdKeyboard();
}

bool KioskGuard::repair(const KioskWindowSystem::Window& window, const KioskWindowState& state,
                        const std::vector<KioskWindowSystem::Window>& locked,
                        std::unordered_map<KioskWindowId, Asked>& asked, bool behindLifted)
{
    // Unmapped at two passes in a row: the client itself may have just hidden it (its list of
    // windows follows a moment later); another program's unmapping lasts. Likewise a frame: the
    // manager maps the window into it a moment before it maps the frame, and may show a window a
    // moment before it notes its state.
    const bool shownBefore = m_seen.contains(window.id)
                             && ((state.unmapped && m_unmapped.contains(window.id))
                                 || ((state.unviewable || state.unheld) && m_unviewable.contains(window.id)));
    KioskRepairs repairs =
        KioskRepairs::needed(state, window.fullScreen, window.carriesFlow, shownBefore, window.keepsAbove);
    if (repairs.toRoot) {
        const auto placed = m_placed.find(window.id);
        repairs.backAt = placed != m_placed.end() ? placed->second : state.origin;
    }
    if (const KioskWindowId other = state.activeOther;
        window.carriesFlow && other != 0 && !isLocked(locked, other) && keepsTakingFocus(other))
        repairs.refuseFocusOf.push_back(other);
    for (const KioskWindowId other : repairs.lowerOthers) {
        if (!isLocked(locked, other))
            repairs.pushUnder.push_back(other);
    }
    // The backdrop put back into the top layer lands over the flow where the manager no longer
    // keeps its dialogs over it (mutter, once it took the backdrop anew): the flow is raised over it
    // at once, not only when seen covered at the next pass, which would lower the backdrop again.
    if (behindLifted && window.carriesFlow && state.viewable)
        repairs.raise = true;
    if (!repairs.any())
        return false;
    const auto previous = m_asked.find(window.id);
    if (previous != m_asked.end() && previous->second.repairs == repairs
        && previous->second.passes + 1 < kRepeatAfter) {
        asked[window.id] = {repairs, previous->second.passes + 1};
        return false;
    }
    m_windows.bringBack(window.id, repairs);
    asked[window.id] = {repairs, 0};
    return !window.carriesFlow && (repairs.above || repairs.overPanels || repairs.raise || repairs.map || repairs.toRoot);
}

bool KioskGuard::keepsTakingFocus(KioskWindowId other)
{
    ActivePasses& passes = m_activeOthers[other];
    if (m_pass - passes.since >= kActiveSpan)
        passes = {0, m_pass};
    return ++passes.count >= kActivePassesRefused;
}

void KioskGuard::holdKeyboard()
{
    if (m_windows.grabKeyboard()) {
        if (m_refusalReported)
            m_report(QStringLiteral("kiosk: keyboard grab granted after %1 refusals").arg(m_refusals));
        m_holds = true;
        m_refusals = 0;
        m_refusalReported = false;
        return;
    }
    m_holds = false;
    ++m_refusals;
    if (m_refusals >= kRefusalsReported && !m_refusalReported) {
        m_refusalReported = true;
        m_report(QStringLiteral("kiosk: the keyboard grab is refused (another program holds the keyboard); "
                                "trying again every %1 ms")
                     .arg(kInterval.count()));
    }
}

}  // namespace velmora::platform
