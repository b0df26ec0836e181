#pragma once

namespace velmora::platform {

// Brings the client's own windows to the front over other applications.
class AppActivator {
public:
    virtual ~AppActivator() = default;
    virtual void activate() = 0;
};

}  // namespace velmora::platform
