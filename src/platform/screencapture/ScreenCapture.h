#pragma once

#include "runtime/ServiceSlot.h"

#include <QImage>

namespace velmora::platform {

// Pictures of what is on the screens.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Everything on screen across the whole desktop (all screens); a null image when nothing can be
    // captured. On the main thread, unless capturesOffMainThread().
    virtual QImage captureDesktop() const = 0;
    // Whether captureDesktop() may run on any thread.
    virtual bool capturesOffMainThread() const { return false; }

    static ScreenCapture& shared() { return ServiceSlot<ScreenCapture>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(ScreenCapture* capture) { ServiceSlot<ScreenCapture>::replace(capture); }
};

}  // namespace velmora::platform
