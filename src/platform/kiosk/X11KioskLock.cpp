#include "platform/kiosk/X11KioskLock.h"

#include "platform/kiosk/KioskBackdrop.h"
#include "platform/kiosk/X11Desktop.h"
#include "runtime/Scheduler.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace velmora::platform {

namespace {

bool hasFixedSize(const QWindow* window)
{
    return window->minimumSize() == window->maximumSize();
}

}  // namespace

X11KioskLock::X11KioskLock() : m_guard(*this) {}

X11KioskLock::~X11KioskLock()
{
    if (m_installed && QGuiApplication::instance())
        QGuiApplication::instance()->removeEventFilter(this);
}

void X11KioskLock::apply(PresentationOptions options)
{
    m_options = options;
    if (!m_installed && QGuiApplication::instance()) {
        QGuiApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
    if (!m_desktop)
        m_desktop = X11Desktop::open();
    if (m_desktop && !m_guard.running())
        m_guard.start();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && isLockable(window))
            lockWindow(window);
    }
}

bool X11KioskLock::eventFilter(QObject* watched, QEvent* event)
{
    // Show comes before the window is mapped, so what the window manager reads at the map is set.
    if (event->type() == QEvent::Show) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && isLockable(window) && !m_shown.contains(window))
            lockWindow(window);
    } else if (event->type() == QEvent::Hide) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && m_shown.contains(window))
            Scheduler::shared().post(this, [this] { closeBackdropWhenAlone(); });
    }
    return QObject::eventFilter(watched, event);
}

bool X11KioskLock::isLockable(const QWindow* window)
{
    // Sheets keep their own size and stay over their window; menus, tips and the backdrop are not
    // windows the examinee works in.
    return window->isTopLevel() && !window->transientParent() && window->modality() == Qt::NonModal
           && (window->type() == Qt::Window || window->type() == Qt::Dialog)
           && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

void X11KioskLock::lockWindow(QWindow* window)
{
    m_shown.removeAll(nullptr);
    m_shown.removeAll(window);
    m_shown.append(window);
    Qt::WindowFlags flags = window->flags();
    if (m_options.has(PresentationOptions::DisableProcessSwitching))
        flags |= Qt::WindowStaysOnTopHint;
    // No title bar, so no minimise button: window managers such as openbox keep that button
    // whatever functions a window asks for.
    if (m_options.has(PresentationOptions::DisableHideApplication))
        flags |= Qt::FramelessWindowHint;
    if (flags != window->flags())
        window->setFlags(flags);
    // A window of one size cannot cover the screen; the backdrop does it for it.
    const bool fullScreen = m_options.has(PresentationOptions::FullScreen) && !hasFixedSize(window);
    if (fullScreen && window->windowState() != Qt::WindowFullScreen)
        window->setWindowState(Qt::WindowFullScreen);
    if (!m_desktop || !(m_options.has(PresentationOptions::HideDock) || m_options.has(PresentationOptions::HideMenuBar)))
        return;
    if (!m_backdrop)
        m_backdrop = std::make_unique<KioskBackdrop>();
    if (!m_backdrop->isVisible()) {
        // Sized to the screen first: without a window manager full screen alone leaves the size.
        if (QScreen* screen = window->screen()) {
            m_backdrop->setScreen(screen);
            m_backdrop->setGeometry(screen->geometry());
        }
        m_backdrop->showFullScreen();
    }
    // Over the backdrop, whose layer it shares: while the window has the focus the window manager
    // keeps both in its full-screen layer, over panels and everything else.
    m_desktop->setTransientFor(static_cast<xcb_window_t>(window->winId()),
                               static_cast<xcb_window_t>(m_backdrop->winId()));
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

std::vector<KioskWindowSystem::Window> X11KioskLock::lockedWindows()
{
    std::vector<Window> windows;
    QWindow* flow = flowWindow();
    if (!flow)
        return windows;
    const bool fullScreen = m_options.has(PresentationOptions::FullScreen);
    windows.push_back({flow->winId(), fullScreen && !hasFixedSize(flow), true});
    if (m_backdrop && m_backdrop->isVisible() && m_backdrop->handle())
        windows.push_back({m_backdrop->winId(), true, false});
    return windows;
}

KioskWindowState X11KioskLock::state(KioskWindowId window)
{
    return m_desktop->state(static_cast<xcb_window_t>(window), X11Desktop::clientWindows());
}

bool X11KioskLock::grabKeyboard(KioskWindowId window)
{
    if (!m_options.has(PresentationOptions::DisableProcessSwitching))
        return true;
    // An open menu or list holds the keyboard itself and gives it back when it closes.
    for (const QWindow* shown : QGuiApplication::topLevelWindows()) {
        if (shown->isVisible() && shown->type() == Qt::Popup)
            return true;
    }
    return m_desktop->grabKeyboard(static_cast<xcb_window_t>(window));
}

void X11KioskLock::bringBack(KioskWindowId window, const KioskRepairs& repairs)
{
    m_desktop->bringBack(static_cast<xcb_window_t>(window), repairs);
}

}  // namespace velmora::platform
