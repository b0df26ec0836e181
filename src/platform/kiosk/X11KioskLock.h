#pragma once

#include "platform/kiosk/KioskGuard.h"
#include "platform/kiosk/KioskLock.h"
#include "platform/kiosk/KioskWindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <unordered_set>

class QScreen;
class QThread;
class QWindow;

namespace velmora::platform {

class KioskBackdrop;
class X11Desktop;

// The kiosk on X11, for every window of the client as it is shown: on top, full screen (a window
// of one fixed size over a full-screen backdrop instead), out of the taskbar, and the keyboard held
// by the client from its first window on. A guard keeps all of it for the run, whatever the window
// manager is asked or the windows are done to by other programs. The guard runs on a thread of its
// own, so a busy GUI thread (the exam page's web engine) does not hold it back; it sees the windows
// through a snapshot the GUI thread keeps. The keyboard is held for the client, not a window, so it
// stays held across window changes and the client's own menus, which make no grab of their own.
// Elsewhere (Wayland) only full screen and stay on top are asked.
class X11KioskLock final : public QObject,
                           public KioskLock,
                           private KioskWindowSystem,
                           private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    X11KioskLock();
    ~X11KioskLock() override;

    // Called before the application is made. Qt's menus and lists would each take the keyboard
    // for themselves while open and give it back to the server as they close, a moment another
    // program could take it: Qt's X backend is told to make no grab of its own, so the lock's grab
    // is the only one. Qt still hands an open menu the keys and clicks the client gets.
    static void prepareProcess();

    void apply(PresentationOptions options) override;
    PresentationOptions applied() const override { return m_options; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::vector<Window> lockedWindows() override;
    KioskWindowState state(KioskWindowId window) override;
    bool grabKeyboard() override;
    void bringBack(KioskWindowId window, const KioskRepairs& repairs) override;

    bool isLockable(const QWindow* window) const;
    void lockWindow(QWindow* window);
    void showBackdrop(QScreen* screen);
    QWindow* flowWindow() const;
    // What the guard's thread may know of the windows, taken on the GUI thread.
    void takeSnapshot();
    // The client's windows as the last snapshot saw them; any thread.
    std::unordered_set<uint32_t> ours() const;
    void startGuard();
    // The backdrop goes with the last window it stands behind, so the client can still quit when
    // its last window closes.
    void closeBackdropWhenAlone();

    PresentationOptions m_options;
    bool m_installed = false;
    // Set once the guard holds the keyboard; read on the GUI thread.
    std::atomic<bool> m_keyboardHeld = false;
    std::unique_ptr<X11Desktop> m_desktop;
    std::unique_ptr<KioskBackdrop> m_backdrop;
    std::unique_ptr<QThread> m_guardThread;
    KioskGuard* m_guard = nullptr;  // lives on the guard's thread

    struct Snapshot {
        std::vector<Window> locked;
        std::unordered_set<uint32_t> ours;
    };
    mutable QMutex m_snapshotMutex;
    Snapshot m_snapshot;
    // The locked windows in the order they were shown; the last one still shown carries the flow.
    QList<QPointer<QWindow>> m_shown;
};

}  // namespace velmora::platform
