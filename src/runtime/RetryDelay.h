#pragma once

#include "runtime/Task.h"

#include <algorithm>

namespace velmora {

// How long to wait before asking again after a failure: the first delay, doubled after each
// failure, never longer than the longest. A success starts it over. Only the owner decides when
// to retry; this keeps the delay.
class RetryDelay {
public:
    static constexpr Duration kFirst{1000};
    static constexpr Duration kLongest{30000};

    constexpr RetryDelay() = default;
    constexpr RetryDelay(Duration first, Duration longest) : m_first(first), m_longest(longest), m_next(first) {}

    // The delay before the retry now due; the one after it is twice as long, up to the longest.
    constexpr Duration next()
    {
        const Duration delay = m_next;
        m_next = std::min(m_next * 2, m_longest);
        return delay;
    }
    // What next() will answer.
    constexpr Duration peek() const { return m_next; }
    // After a success: the next failure waits the first delay again.
    constexpr void reset() { m_next = m_first; }

private:
    Duration m_first = kFirst;
    Duration m_longest = kLongest;
    Duration m_next = kFirst;
};

}  // namespace velmora
