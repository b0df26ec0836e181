#include "platform/kiosk/KioskBackdrop.h"

#include <QPainter>

namespace velmora::platform {

KioskBackdrop::KioskBackdrop()
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setTitle(QStringLiteral("Velmora"));
}

void KioskBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), QColor(0x2b, 0x30, 0x3b));
}

}  // namespace velmora::platform
