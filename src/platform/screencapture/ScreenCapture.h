#pragma once

#include <QImage>

namespace velmora::platform {

// Pictures of what is on the screens.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Everything on screen across the whole desktop (all screens); a null image when nothing can be
    // captured. Main thread only: the screens belong to the GUI application.
    virtual QImage captureDesktop() const = 0;

    static ScreenCapture& shared();
    // Installs a capture (not owned); nullptr restores the Qt one.
    static void setShared(ScreenCapture* capture);
};

}  // namespace velmora::platform
