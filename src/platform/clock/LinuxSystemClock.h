#pragma once

#include "platform/clock/SystemClock.h"

namespace velmora::platform {

// Wall clock from QDateTime; uptime from CLOCK_BOOTTIME, which keeps counting through suspend.
class LinuxSystemClock final : public SystemClock {
public:
    qint64 wallMillis() const override;
    qint64 uptimeSeconds() const override;
};

}  // namespace velmora::platform
