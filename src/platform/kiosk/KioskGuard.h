#pragma once

#include "platform/kiosk/KioskWindowSystem.h"
#include "runtime/Task.h"

#include <QObject>
#include <QString>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace velmora::platform {

// Holds the kiosk for the whole run. Every 0.05 s it asks the window manager to bring back any
// locked window that was minimised, moved to another desktop, hidden, unmapped, taken out of full
// screen or of the top layer, put below or covered; and from the moment the first window of the
// flow is shown it holds the keyboard for the client (again, since the client's own menus give it
// back when they close).
class KioskGuard final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kInterval{50};
    // Refusals in a row (2 s) before the lock says once that it cannot hold the keyboard.
    static constexpr int kRefusalsReported = 40;
    // A request the manager left unanswered is asked again only after this many passes (1 s): a
    // manager that will not do something is not asked twenty times a second.
    static constexpr int kRepeatAfter = 20;
    // Another program's window found active instead of the flow at this many passes within
    // `kActiveSpan` passes (0.5 s in 2 s) takes the focus on its own, again and again: it is refused
    // the focus. One activation, even one a slow manager takes a while to undo, stays under that.
    static constexpr int kActivePassesRefused = 10;
    static constexpr int kActiveSpan = 40;

    using Report = std::function<void(const QString&)>;

    // The report defaults to a warning in the log.
    explicit KioskGuard(KioskWindowSystem& windows, Report report = {}, QObject* parent = nullptr);

    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }
    // One pass; the timer runs it every interval.
    void check();
    // Whether the last attempt to hold the keyboard was granted.
    bool holdsKeyboard() const { return m_holds; }

private:
    struct Asked {
        KioskRepairs repairs;
        int passes = 0;
    };

    // Answers whether it asked the window back into the top layer (which raises it there).
    bool repair(const KioskWindowSystem::Window& window, const KioskWindowState& state,
                const std::vector<KioskWindowSystem::Window>& locked, std::unordered_map<KioskWindowId, Asked>& asked,
                bool behindLifted);
    void holdKeyboard();
    // Counts a pass at which another program's window is active instead of the flow; true once
    // it is to be refused the focus.
    bool keepsTakingFocus(KioskWindowId other);

    KioskWindowSystem& m_windows;
    Report m_report;
    TaskHandle m_timer;
    bool m_flowShown = false;
    bool m_holds = false;
    int m_refusals = 0;
    bool m_refusalReported = false;
    // Windows seen on the screen, and of those the ones found unmapped, or mapped in an unmapped
    // frame or out of the manager's hands, at the last pass.
    std::unordered_set<KioskWindowId> m_seen;
    std::unordered_set<KioskWindowId> m_unmapped;
    std::unordered_set<KioskWindowId> m_unviewable;
    // Where each window was last seen shown in place (in the manager's hands).
    std::unordered_map<KioskWindowId, QPoint> m_placed;
    std::unordered_map<KioskWindowId, Asked> m_asked;
    struct ActivePasses {
        int count = 0;
        int since = 0;  // the pass its count started at
    };
    int m_pass = 0;
    std::unordered_map<KioskWindowId, ActivePasses> m_activeOthers;
};

}  // namespace velmora::platform
