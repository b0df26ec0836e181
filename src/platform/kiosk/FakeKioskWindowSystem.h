#pragma once

#include "platform/kiosk/KioskWindowSystem.h"

#include <map>
#include <utility>
#include <vector>

namespace velmora::platform {

// Windows whose state a test sets, and a server that refuses a number of grabs before it grants.
class FakeKioskWindowSystem final : public KioskWindowSystem {
public:
    std::vector<Window> lockedWindows() override { return windows; }
    KioskWindowState state(KioskWindowId window) override { return states[window]; }
    bool grabKeyboard() override
    {
        ++grabs;
        if (refusalsLeft > 0) {
            --refusalsLeft;
            return false;
        }
        return true;
    }
    void bringBack(KioskWindowId window, const KioskRepairs& repairs) override { broughtBack.emplace_back(window, repairs); }

    std::vector<Window> windows;
    std::map<KioskWindowId, KioskWindowState> states;
    int refusalsLeft = 0;
    int grabs = 0;
    std::vector<std::pair<KioskWindowId, KioskRepairs>> broughtBack;
};

}  // namespace velmora::platform
