#include "platform/activation/WindowAppActivator.h"

#include <QGuiApplication>
#include <QWindow>

namespace velmora::platform {

namespace {

// The open modal sheet, otherwise the top-most visible window; null when none is shown.
QWindow* frontWindow()
{
    if (QWindow* modal = QGuiApplication::modalWindow())
        return modal;
    const auto windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if ((*it)->isVisible())
            return *it;
    }
    return nullptr;
}

}  // namespace

void WindowAppActivator::activate()
{
    QWindow* target = frontWindow();
    if (!target)
        return;
    // Raise the main window under a sheet too, so the sheet is not left floating alone.
    if (QWindow* parent = target->transientParent())
        parent->raise();
    target->raise();
    target->requestActivate();
}

bool WindowAppActivator::isInFront() const
{
    // Qt follows the focus from the window server's own events, so asking costs no round trip.
    // Another application brought forward takes the focus from ours; a window that shows above
    // ours without taking the focus is not seen here.
    const QWindow* target = frontWindow();
    return !target || target->isActive();
}

}  // namespace velmora::platform
