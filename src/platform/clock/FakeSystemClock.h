/*
 * Clock for tests whose two readings start at zero and change only through the setters.
 */
#pragma once

#include "platform/clock/SystemClock.h"

#include <atomic>

namespace velmora::platform {

// Clock set by hand in tests.
class FakeSystemClock final : public SystemClock {
public:
    qint64 wallMillis() const override { return m_wall.load(); }
    qint64 uptimeSeconds() const override { return m_uptime.load(); }

    void setWallMillis(qint64 value) { m_wall.store(value); }
    void setUptimeSeconds(qint64 value) { m_uptime.store(value); }

private:
    // Atomics let a test move the clock while code on another thread reads it.
    std::atomic<qint64> m_wall{0};
    std::atomic<qint64> m_uptime{0};
};

}  // namespace velmora::platform
