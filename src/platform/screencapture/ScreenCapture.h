#pragma once

#include "runtime/ServiceSlot.h"

#include <QImage>

namespace velmora::platform {

// Pictures of what is on the screens.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Everything on screen across the whole desktop (all screens); a null image when nothing can be
    // captured. Main thread only: the screens belong to the GUI application.
    virtual QImage captureDesktop() const = 0;

    static ScreenCapture& shared() { return ServiceSlot<ScreenCapture>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(ScreenCapture* capture) { ServiceSlot<ScreenCapture>::replace(capture); }
};

}  // namespace velmora::platform
