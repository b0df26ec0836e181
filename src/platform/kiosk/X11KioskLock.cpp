#include "platform/kiosk/X11KioskLock.h"

#include "platform/kiosk/KioskBackdrop.h"
#include "platform/kiosk/X11Desktop.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace velmora::platform {

namespace {

// Qt's X backend makes no keyboard or pointer grab for its menus and lists when this is set.
constexpr char kNoGrabVariable[] = "QT_XCB_NO_GRAB_SERVER";

bool hasFixedSize(const QWindow* window)
{
    return window->minimumSize() == window->maximumSize();
}

}  // namespace

X11KioskLock::X11KioskLock() = default;

void X11KioskLock::prepareProcess()
{
    // Read as Qt's X backend starts.
    qputenv(kNoGrabVariable, "1");
}

X11KioskLock::~X11KioskLock()
{
    if (m_installed && QGuiApplication::instance()) {
        QGuiApplication::instance()->removeEventFilter(this);
        QGuiApplication::instance()->removeNativeEventFilter(this);
    }
    if (m_guardThread) {
        m_guardThread->quit();
        m_guardThread->wait();
    }
    // The grab is the connection's, which outlives the lock.
    if (m_keyboardHeld && m_desktop)
        m_desktop->ungrabKeyboard();
}

void X11KioskLock::startGuard()
{
    m_guardThread = std::make_unique<QThread>();
    m_guardThread->setObjectName(QStringLiteral("kiosk guard"));
    m_guard = new KioskGuard(*this);
    auto* timer = new QTimer;
    timer->setInterval(KioskGuard::kInterval);
    m_guard->moveToThread(m_guardThread.get());
    timer->moveToThread(m_guardThread.get());
    connect(timer, &QTimer::timeout, m_guard, &KioskGuard::check);
    connect(m_guardThread.get(), &QThread::started, timer, qOverload<>(&QTimer::start));
    connect(m_guardThread.get(), &QThread::finished, timer, &QObject::deleteLater);
    connect(m_guardThread.get(), &QThread::finished, m_guard, &QObject::deleteLater);
    m_guardThread->start();
}

void X11KioskLock::apply(PresentationOptions options)
{
    m_options = options;
    if (!m_installed && QGuiApplication::instance()) {
        QGuiApplication::instance()->installEventFilter(this);
        QGuiApplication::instance()->installNativeEventFilter(this);
        m_installed = true;
    }
    if (!m_desktop) {
        m_desktop = X11Desktop::open();
        if (m_desktop && !qEnvironmentVariableIsSet(kNoGrabVariable))
            VLOG_WARN(QStringLiteral("kiosk: the application was made before X11KioskLock::prepareProcess(); its "
                                     "menus take the keyboard from the lock while open"));
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && isLockable(window))
            lockWindow(window);
    }
    if (m_desktop && !m_guardThread) {
        takeSnapshot();
        startGuard();
    }
}

bool X11KioskLock::eventFilter(QObject* watched, QEvent* event)
{
    // Show comes before the window is mapped, so what the window manager reads at the map is set.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            // Each time it is shown: the backdrop may have gone with the last window.
            if (event->type() == QEvent::Show && isLockable(window))
                lockWindow(window);
            if (event->type() == QEvent::Hide && m_shown.contains(window))
                Scheduler::shared().post(this, [this] { closeBackdropWhenAlone(); });
            if (m_desktop) {
                // A hidden window leaves the guard's list at once, so that it is not taken for one
                // another program unmapped; a shown sheet joins the client's windows before it is
                // mapped, so that it is not taken for another program's window over the flow and
                // the focus taken from it. Taken again once the window's visibility has settled.
                if (event->type() == QEvent::Hide || window->modality() != Qt::NonModal)
                    takeSnapshot();
                Scheduler::shared().post(this, [this] { takeSnapshot(); });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool X11KioskLock::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Taking the keyboard for the client moves the server's focus notice from the focused window to
    // the root window, though the focus itself stays. Qt would take the notice for the window losing
    // the focus and make no window of the client active.
    if (!m_keyboardHeld || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT)
        return false;
    return reinterpret_cast<const xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_GRAB;
}

bool X11KioskLock::isLockable(const QWindow* window) const
{
    // Sheets keep their own size and stay over their window; menus, tips and the backdrop are not
    // windows the examinee works in. A window of the lock is a dialog of the backdrop once shown.
    const QWindow* owner = window->transientParent();
    return window->isTopLevel() && (!owner || owner == m_backdrop.get()) && window->modality() == Qt::NonModal
           && (window->type() == Qt::Window || window->type() == Qt::Dialog)
           && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

void X11KioskLock::lockWindow(QWindow* window)
{
    m_shown.removeAll(nullptr);
    m_shown.removeAll(window);
    m_shown.append(window);
    const bool backdrop =
        m_desktop && (m_options.has(PresentationOptions::HideDock) || m_options.has(PresentationOptions::HideMenuBar));
    if (backdrop)
        showBackdrop(window->screen());
    Qt::WindowFlags flags = window->flags();
    if (m_options.has(PresentationOptions::DisableProcessSwitching))
        flags |= Qt::WindowStaysOnTopHint;
    // No title bar, so no minimise button: window managers such as openbox keep that button
    // whatever functions a window asks for.
    if (m_options.has(PresentationOptions::DisableHideApplication))
        flags |= Qt::FramelessWindowHint;
    // A window of one size cannot cover the screen; the backdrop does it for it, and the window is
    // the backdrop's dialog, mapped as such: every manager keeps a dialog over its owner, in its
    // layer, so it stays in front when the examinee clicks the backdrop and the manager raises that;
    // metacity lifts only a dialog, not a plain window, into the full-screen layer of its owner, and
    // icewm keeps a dialog in its owner's layer, over its taskbar with the backdrop.
    const bool fullScreen = m_options.has(PresentationOptions::FullScreen) && !hasFixedSize(window);
    if (backdrop && hasFixedSize(window)) {
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
        window->setTransientParent(m_backdrop.get());
    }
    if (flags != window->flags())
        window->setFlags(flags);
    if (fullScreen && window->windowState() != Qt::WindowFullScreen)
        window->setWindowState(Qt::WindowFullScreen);
}

void X11KioskLock::showBackdrop(QScreen* screen)
{
    if (!m_backdrop) {
        m_backdrop = std::make_unique<KioskBackdrop>();
        m_backdrop->create();
        m_desktop->setBackground(static_cast<xcb_window_t>(m_backdrop->winId()), KioskBackdrop::colour);
    }
    if (m_backdrop->isVisible())
        return;
    // Sized to the screen first: without a window manager full screen alone leaves the size.
    if (screen) {
        m_backdrop->setScreen(screen);
        m_backdrop->setGeometry(screen->geometry());
    }
    m_desktop->refuseFocus(static_cast<xcb_window_t>(m_backdrop->winId()));
    m_backdrop->showFullScreen();
}

QWindow* X11KioskLock::flowWindow() const
{
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (*it && (*it)->isVisible() && (*it)->handle())
            return *it;
    }
    return nullptr;
}

void X11KioskLock::closeBackdropWhenAlone()
{
    if (m_backdrop && m_backdrop->isVisible() && !flowWindow())
        m_backdrop->close();
}

void X11KioskLock::takeSnapshot()
{
    Snapshot snapshot;
    if (QWindow* flow = flowWindow()) {
        const bool fullScreen = m_options.has(PresentationOptions::FullScreen);
        snapshot.locked.push_back({flow->winId(), fullScreen && !hasFixedSize(flow), true});
        // Behind a window of one size, which stays over it as its dialog, the backdrop keeps the top
        // layer; behind a full-screen window it may leave it (xfwm4 would keep it over that window).
        if (m_backdrop && m_backdrop->isVisible() && m_backdrop->handle())
            snapshot.locked.push_back({m_backdrop->winId(), true, false, hasFixedSize(flow)});
    }
    snapshot.ours = X11Desktop::clientWindows();
    const QMutexLocker lock(&m_snapshotMutex);
    m_snapshot = std::move(snapshot);
}

std::vector<KioskWindowSystem::Window> X11KioskLock::lockedWindows()
{
    const QMutexLocker lock(&m_snapshotMutex);
    return m_snapshot.locked;
}

std::unordered_set<uint32_t> X11KioskLock::ours() const
{
    const QMutexLocker lock(&m_snapshotMutex);
    return m_snapshot.ours;
}

KioskWindowState X11KioskLock::state(KioskWindowId window)
{
    return m_desktop->state(static_cast<xcb_window_t>(window), ours());
}

bool X11KioskLock::grabKeyboard()
{
    if (!m_options.has(PresentationOptions::DisableProcessSwitching))
        return true;
    const bool granted = m_desktop->grabKeyboard();
    if (granted)
        m_keyboardHeld = true;
    return granted;
}

void X11KioskLock::bringBack(KioskWindowId window, const KioskRepairs& repairs)
{
    m_desktop->bringBack(static_cast<xcb_window_t>(window), repairs);
    // Mapped again or back on the root: the manager takes the window as a new one.
    if (repairs.map || repairs.toRoot)
        m_desktop->renewDialogsOf(static_cast<xcb_window_t>(window), ours());
}

}  // namespace velmora::platform
