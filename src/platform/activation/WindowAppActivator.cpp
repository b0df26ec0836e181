#include "platform/activation/WindowAppActivator.h"

#include "platform/kiosk/X11Desktop.h"

#include <QGuiApplication>
#include <QWindow>

namespace velmora::platform {

namespace {

// The open modal sheet, otherwise the top-most visible window that takes the focus; null when none
// is shown.
QWindow* frontWindow()
{
    if (QWindow* modal = QGuiApplication::modalWindow())
        return modal;
    const auto windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const QWindow* window = *it;
        if (window->isVisible() && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)
            && window->type() != Qt::Popup && window->type() != Qt::ToolTip)
            return *it;
    }
    return nullptr;
}

}  // namespace

WindowAppActivator::WindowAppActivator() : m_desktop(X11Desktop::open()) {}

WindowAppActivator::~WindowAppActivator() = default;

void WindowAppActivator::activate()
{
    QWindow* target = frontWindow();
    if (!target)
        return;
    // Raise the main window under a sheet too, so the sheet is not left floating alone; first, since
    // a manager may give the focus to a window it raises (icewm), and the sheet is to have it.
    if (QWindow* parent = target->transientParent())
        parent->raise();
    if (m_desktop && target->handle()) {
        // Qt leaves a minimised window or one on another desktop where it is: the manager is asked.
        const auto window = static_cast<xcb_window_t>(target->winId());
        KioskRepairs repairs =
            KioskRepairs::needed(m_desktop->state(window, X11Desktop::clientWindows()), false, true, false);
        repairs.activate = true;
        m_desktop->bringBack(window, repairs);
    }
    target->raise();
    target->requestActivate();
}

bool WindowAppActivator::isInFront() const
{
    const QWindow* target = frontWindow();
    if (!target)
        return true;
    if (m_desktop && target->handle()) {
        // The stacking order too: a window put above ours without taking the focus hides it as well.
        // A sheet must have the focus itself: with the window under it active, a key such as Escape
        // would not reach it.
        const auto window = static_cast<xcb_window_t>(target->winId());
        const KioskWindowState state = m_desktop->state(
            window, target == QGuiApplication::modalWindow() ? std::unordered_set<xcb_window_t>{window}
                                                             : X11Desktop::clientWindows());
        if (state.managed)
            return state.viewable && !state.minimised && !state.onOtherDesktop && !state.desktopShown
                   && !state.covered && state.active;
    }
    // Qt follows the focus from the window server's own events, so asking costs no round trip.
    return target->isActive();
}

}  // namespace velmora::platform
