/*
 * Checks RetryDelay's sequence of delays. peek shows the delay that next will return, next returns
 * it and doubles the one after up to the longest, and reset starts over at the first delay.
 */
#include "runtime/RetryDelay.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

TEST(RetryDelay, DoublesFromTheFirstDelayUpToTheLongestAndStartsOverAfterAReset)
{
    struct Case {
        const char* name;
        RetryDelay delay;
        int resetAfter;  // failures before a success; -1: none
        std::vector<Duration> expected;
    };
    // In the last case 6 s would double to 12 s, so the cap of 10 s is returned even though it is
    // no doubling of 3 s.
    const Case cases[] = {
        {"1 s doubling to 30 s", RetryDelay(), -1, {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s}},
        {"a success starts over", RetryDelay(), 3, {1s, 2s, 4s, 1s, 2s}},
        {"other bounds", RetryDelay(250ms, 1s), -1, {250ms, 500ms, 1s, 1s}},
        {"a longest that is no power of two of the first", RetryDelay(3s, 10s), -1, {3s, 6s, 10s, 10s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so each case starts from the delay's constructed state.
        RetryDelay delay = c.delay;
        std::vector<Duration> seen;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // In the second case the reset comes before attempt 3, so the fourth delay is back at
            // 1 s.
            if (static_cast<int>(i) == c.resetAfter)
                delay.reset();
            EXPECT_EQ(delay.peek(), c.expected[i]) << "before attempt " << i;
            seen.push_back(delay.next());
        }
        EXPECT_EQ(seen, c.expected);
    }
}

}  // namespace
