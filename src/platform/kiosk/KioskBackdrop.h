#pragma once

#include <QRasterWindow>

namespace velmora::platform {

// A plain full-screen window of the client behind its smaller windows, so that the desktop, its
// panels and menus cannot be reached with the mouse. It never takes the focus.
class KioskBackdrop final : public QRasterWindow {
    Q_OBJECT
public:
    KioskBackdrop();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora::platform
