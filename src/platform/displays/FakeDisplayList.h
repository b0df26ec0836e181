#pragma once

#include "platform/displays/DisplayList.h"

namespace velmora::platform {

// Displays set by hand in tests.
class FakeDisplayList final : public DisplayList {
public:
    QList<DisplayInfo> onlineDisplays() const override
    {
        ++m_reads;
        return displays;
    }
    int reads() const { return m_reads; }

    QList<DisplayInfo> displays;

private:
    mutable int m_reads = 0;
};

}  // namespace velmora::platform
