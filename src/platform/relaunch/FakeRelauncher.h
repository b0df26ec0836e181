#pragma once

#include "platform/relaunch/Relauncher.h"

#include <functional>

namespace velmora::platform {

class FakeRelauncher final : public Relauncher {
public:
    bool launchNewInstance() override
    {
        ++launches;
        if (onLaunch)
            onLaunch();
        return true;
    }
    int launches = 0;
    std::function<void()> onLaunch;  // runs at each launch, to see what was done before it
};

}  // namespace velmora::platform
