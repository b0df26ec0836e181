#pragma once

namespace velmora::platform {

// Starts a fresh instance of the client as this one exits.
class Relauncher {
public:
    virtual ~Relauncher() = default;
    virtual bool launchNewInstance() = 0;
};

}  // namespace velmora::platform
