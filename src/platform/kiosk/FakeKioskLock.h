/*
 * Test KioskLock that keeps the options from the last apply call and counts the calls, so applied
 * reports what was set last.
 */
#pragma once

#include "platform/kiosk/KioskLock.h"

namespace velmora::platform {

class FakeKioskLock final : public KioskLock {
public:
    void apply(PresentationOptions options) override
    {
        m_options = options;
        ++applyCount;
    }
    PresentationOptions applied() const override { return m_options; }

    int applyCount = 0;

private:
    PresentationOptions m_options;
};

}  // namespace velmora::platform
