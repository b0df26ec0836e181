#pragma once

#include "platform/relaunch/Relauncher.h"

namespace velmora {

namespace platform {
class RunningInstance;
}

// A relaunch hands over the single-instance socket first, so the new client does not pass its
// start to this closing one and exit.
class HandOverRelauncher final : public platform::Relauncher {
public:
    // Both outlive the relauncher.
    HandOverRelauncher(platform::RunningInstance& instance, platform::Relauncher& inner);
    bool launchNewInstance() override;

private:
    platform::RunningInstance& m_instance;
    platform::Relauncher& m_inner;
};

}  // namespace velmora
