#pragma once

namespace velmora::platform {

// Brings the client's own windows to the front over other applications.
class AppActivator {
public:
    virtual ~AppActivator() = default;
    virtual void activate() = 0;
    // True when the window activate() would bring forward already holds the input focus (or none
    // of ours is shown): raising it again would change nothing.
    virtual bool isInFront() const = 0;
};

// Raises and activates the open modal sheet first, otherwise the top-most visible window.
class WindowAppActivator final : public AppActivator {
public:
    void activate() override;
    bool isInFront() const override;
};

class FakeAppActivator final : public AppActivator {
public:
    void activate() override { ++activations; }
    bool isInFront() const override { return inFront; }
    int activations = 0;
    bool inFront = false;
};

}  // namespace velmora::platform
