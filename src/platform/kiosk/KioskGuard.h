#pragma once

#include "platform/kiosk/KioskWindowSystem.h"
#include "runtime/Task.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velmora::platform {

// Holds the kiosk for the whole run: every 0.05 s it grabs the keyboard for the window that carries
// the flow (again, since the server drops a grab when its window goes, and the grab moves when
// another window takes over the flow) and asks the window manager to bring back any locked window
// that was minimised, moved to another desktop, hidden, taken out of full screen or covered.
class KioskGuard final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kInterval{50};
    // Refusals in a row (2 s) before the lock says once that it cannot hold the keyboard.
    static constexpr int kRefusalsReported = 40;

    using Report = std::function<void(const QString&)>;

    // The report defaults to a warning in the log.
    explicit KioskGuard(KioskWindowSystem& windows, Report report = {}, QObject* parent = nullptr);

    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }
    // One pass; the timer runs it every interval.
    void check();
    // The window the keyboard was last grabbed for, while it still carries the flow; 0 otherwise.
    KioskWindowId keyboardHolder() const { return m_holder; }

private:
    void holdKeyboard(KioskWindowId window);

    KioskWindowSystem& m_windows;
    Report m_report;
    TaskHandle m_timer;
    KioskWindowId m_flow = 0;
    KioskWindowId m_holder = 0;
    int m_refusals = 0;
    bool m_refusalReported = false;
};

}  // namespace velmora::platform
