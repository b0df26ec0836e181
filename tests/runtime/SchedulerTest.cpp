#include "runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

TEST(VirtualScheduler, RunsRepeatingTimerExactly)
{
    VirtualScheduler scheduler;
    int ticks = 0;
    scheduler.every(1560s, nullptr, [&] { ++ticks; });
    scheduler.advance(1559s);
    EXPECT_EQ(ticks, 0);
    scheduler.advance(1s);
    EXPECT_EQ(ticks, 1);
    scheduler.advance(1560s * 9);
    EXPECT_EQ(ticks, 10);
}
