/*
 * Sizes the window to its screen once it has loaded. When neither the window nor the application
 * has a screen, it keeps the base controller's sizing.
 */
#include "app/MainWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmora {

void MainWindowController::windowDidLoad()
{
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("Velmora"));
    setMovableByWindowBackground(false);
    // Takes the window's own screen first and falls back to the primary screen.
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // With a 1920x1040 available area, smallest is 1536x832. The window is resized to that and
    // moved to (192, 104) from the area's origin, which centres it.
    const QSize smallest = available.size() * 0.8;
    w->setMaximumSize(available.size());
    w->setMinimumSize(smallest);
    w->resize(smallest);
    w->move(available.center() - QPoint(smallest.width() / 2, smallest.height() / 2));
}

}  // namespace velmora
