#pragma once

#include "platform/relaunch/Relauncher.h"

namespace velmora::platform {

// Starts our own executable, detached, with no arguments.
class ProcessRelauncher final : public Relauncher {
public:
    bool launchNewInstance() override;
};

}  // namespace velmora::platform
