#pragma once

#include "platform/kiosk/KioskLock.h"

#include <QObject>

class QWindow;

namespace velmora::platform {

// Full screen, stay on top and a keyboard grab for each top-level window as it is shown. Virtual
// terminal switching and Wayland compositors are beyond what a client can lock.
class X11KioskLock final : public QObject, public KioskLock {
    Q_OBJECT
public:
    void apply(PresentationOptions options) override;
    PresentationOptions applied() const override { return m_options; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lockWindow(QWindow* window) const;

    PresentationOptions m_options;
    bool m_installed = false;
};

}  // namespace velmora::platform
