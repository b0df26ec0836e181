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

}  // namespace velmora::platform
