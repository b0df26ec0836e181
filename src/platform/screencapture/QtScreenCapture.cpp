#include "platform/screencapture/QtScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace velmora::platform {

QImage QtScreenCapture::captureDesktop() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Coordinates of the root window are those of the virtual desktop.
    const QRect desktop = screen->virtualGeometry();
    return screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height()).toImage();
}

}  // namespace velmora::platform
