#pragma once

#include "platform/kiosk/PresentationOptions.h"

namespace velmora::platform {

// Holds the desktop in kiosk mode for every window of the client, present and future.
class KioskLock {
public:
    virtual ~KioskLock() = default;
    virtual void apply(PresentationOptions options) = 0;
    virtual PresentationOptions applied() const = 0;
};

}  // namespace velmora::platform
