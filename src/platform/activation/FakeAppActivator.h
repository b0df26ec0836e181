/*
 * Test activator: activate() only counts its calls, and isInFront() answers whatever the test put
 * in inFront.
 */
#pragma once

#include "platform/activation/AppActivator.h"

namespace velmora::platform {

class FakeAppActivator final : public AppActivator {
public:
    void activate() override { ++activations; }
    bool isInFront() const override { return inFront; }
    int activations = 0;
    bool inFront = false;
};

}  // namespace velmora::platform
