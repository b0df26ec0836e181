#pragma once

#include "platform/screencapture/ScreenCapture.h"

namespace velmora::platform {

// Hands out a picture set by hand in tests.
class FakeScreenCapture final : public ScreenCapture {
public:
    QImage captureDesktop() const override
    {
        ++m_captures;
        return desktop;
    }
    int captures() const { return m_captures; }

    QImage desktop;

private:
    mutable int m_captures = 0;
};

}  // namespace velmora::platform
