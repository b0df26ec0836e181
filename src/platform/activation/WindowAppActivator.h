#pragma once

#include "platform/activation/AppActivator.h"

namespace velmora::platform {

// Raises and activates the open modal sheet first, otherwise the top-most visible window.
class WindowAppActivator final : public AppActivator {
public:
    void activate() override;
    bool isInFront() const override;
};

}  // namespace velmora::platform
