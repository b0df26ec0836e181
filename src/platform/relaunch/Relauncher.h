#pragma once

namespace velmora::platform {

// Starts a fresh instance of the client as this one exits.
class Relauncher {
public:
    virtual ~Relauncher() = default;
    virtual bool launchNewInstance() = 0;
};

// Starts our own executable, detached, with no arguments.
class ProcessRelauncher final : public Relauncher {
public:
    bool launchNewInstance() override;
};

class FakeRelauncher final : public Relauncher {
public:
    bool launchNewInstance() override
    {
        ++launches;
        return true;
    }
    int launches = 0;
};

}  // namespace velmora::platform
