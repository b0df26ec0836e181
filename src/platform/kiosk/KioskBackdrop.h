#pragma once

#include <QRgb>
#include <QWindow>

namespace velmora::platform {

// A plain full-screen window of the client behind its smaller windows, so that the desktop, its
// panels and menus cannot be reached with the mouse. It never takes the focus. It paints nothing
// itself: the X server fills it with `colour` (X11Desktop::setBackground), so showing it costs no
// image of the screen's size at start-up.
class KioskBackdrop final : public QWindow {
    Q_OBJECT
public:
    static constexpr QRgb colour = 0xff2b303b;

    KioskBackdrop();
};

}  // namespace velmora::platform
