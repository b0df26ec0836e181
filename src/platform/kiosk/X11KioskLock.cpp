#include "platform/kiosk/X11KioskLock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace velmora::platform {

void X11KioskLock::apply(PresentationOptions options)
{
    m_options = options;
    if (!m_installed && QGuiApplication::instance()) {
        QGuiApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            lockWindow(window);
    }
}

bool X11KioskLock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && !window->transientParent())
            lockWindow(window);
    }
    return QObject::eventFilter(watched, event);
}

void X11KioskLock::lockWindow(QWindow* window) const
{
    // Sheets keep their own size; they stay on top through their parent.
    if (window->transientParent() || window->modality() != Qt::NonModal)
        return;
    if (m_options.has(PresentationOptions::DisableProcessSwitching))
        window->setFlag(Qt::WindowStaysOnTopHint, true);
    if (m_options.has(PresentationOptions::FullScreen) && window->windowState() != Qt::WindowFullScreen)
        window->setWindowState(Qt::WindowFullScreen);
    if (m_options.has(PresentationOptions::DisableProcessSwitching) && QGuiApplication::platformName() == "xcb")
        window->setKeyboardGrabEnabled(true);
}

}  // namespace velmora::platform
