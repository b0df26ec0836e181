#pragma once

#include "platform/activation/AppActivator.h"

namespace velmora::platform {

class FakeAppActivator final : public AppActivator {
public:
    void activate() override { ++activations; }
    int activations = 0;
};

}  // namespace velmora::platform
