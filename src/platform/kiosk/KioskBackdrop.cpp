/*
 * A frameless, stay-on-top window that never takes the focus and paints nothing itself.
 */
#include "platform/kiosk/KioskBackdrop.h"

namespace velmora::platform {

KioskBackdrop::KioskBackdrop()
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setTitle(QStringLiteral("Velmora"));
}

}  // namespace velmora::platform
