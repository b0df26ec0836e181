#pragma once

#include "platform/termination/TerminationRequests.h"

namespace velmora::platform {

class FakeTerminationRequests final : public TerminationRequests {
    Q_OBJECT
public:
    using TerminationRequests::TerminationRequests;
    void request(int signalNumber) { Q_EMIT terminationRequested(signalNumber); }
};

}  // namespace velmora::platform
