/*
 * A test window list that returns the windows last set and counts every onScreenWindows call, so a
 * test can check how often the list was read.
 */
#pragma once

#include "platform/windows/WindowList.h"

namespace velmora::platform {

// Windows set by hand in tests.
class FakeWindowList final : public WindowList {
public:
    QList<OnScreenWindow> onScreenWindows() const override
    {
        ++m_reads;
        return m_windows;
    }
    void setWindows(const QList<OnScreenWindow>& windows) { m_windows = windows; }
    int reads() const { return m_reads; }

private:
    QList<OnScreenWindow> m_windows;
    mutable int m_reads = 0;
};

}  // namespace velmora::platform
