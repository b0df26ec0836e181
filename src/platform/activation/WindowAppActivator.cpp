#include "platform/activation/WindowAppActivator.h"

#include <QGuiApplication>
#include <QWindow>

namespace velmora::platform {

void WindowAppActivator::activate()
{
    QWindow* target = QGuiApplication::modalWindow();
    if (!target) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            if ((*it)->isVisible()) {
                target = *it;
                break;
            }
        }
    }
    if (!target)
        return;
    // Raise the main window under a sheet too, so the sheet is not left floating alone.
    if (QWindow* parent = target->transientParent())
        parent->raise();
    target->raise();
    target->requestActivate();
}

}  // namespace velmora::platform
