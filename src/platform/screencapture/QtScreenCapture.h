#pragma once

#include "platform/screencapture/ScreenCapture.h"

namespace velmora::platform {

// QScreen::grabWindow(0): on X11 the root window, which spans every screen of the desktop.
class QtScreenCapture final : public ScreenCapture {
public:
    QImage captureDesktop() const override;
};

}  // namespace velmora::platform
