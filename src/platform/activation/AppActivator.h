#pragma once

namespace velmora::platform {

// Brings the client's own windows to the front over other applications.
class AppActivator {
public:
    virtual ~AppActivator() = default;
    virtual void activate() = 0;
};

// Raises and activates the open modal sheet first, otherwise the top-most visible window.
class WindowAppActivator final : public AppActivator {
public:
    void activate() override;
};

class FakeAppActivator final : public AppActivator {
public:
    void activate() override { ++activations; }
    int activations = 0;
};

}  // namespace velmora::platform
