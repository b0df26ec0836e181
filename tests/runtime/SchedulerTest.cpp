/*
 * Checks VirtualScheduler, whose time moves only when the test calls advance or hold. advance runs
 * every task that falls due up to the new time, in due-time order and then in scheduling order,
 * and it returns how many ran. pendingCount counts the tasks still waiting. A task scheduled from
 * inside a running task joins the same advance when it falls due within it. Cancelling a task or
 * destroying its owner takes it out of the count. hold moves time without running anything, and
 * runDue then runs what fell due, a repeating timer only once.
 */
#include "runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

TEST(VirtualScheduler, RunsRepeatingTimerExactly)
{
    VirtualScheduler scheduler;
    int ticks = 0;
    // The first tick is due one full period after scheduling, at 1560 s, not at time 0.
    scheduler.every(1560s, nullptr, [&] { ++ticks; });
    scheduler.advance(1559s);
    EXPECT_EQ(ticks, 0);
    scheduler.advance(1s);
    EXPECT_EQ(ticks, 1);
    // Nine more periods bring time to 10 × 1560 s, so exactly ten ticks, none lost or doubled at
    // the period boundaries.
    scheduler.advance(1560s * 9);
    EXPECT_EQ(ticks, 10);
}

TEST(VirtualScheduler, CancelledTasksNeverRun)
{
    VirtualScheduler scheduler;
    int runs = 0;
    const TaskHandle posted = scheduler.post(nullptr, [&] { ++runs; });
    const TaskHandle delayed = scheduler.after(5s, nullptr, [&] { ++runs; });
    const TaskHandle repeating = scheduler.every(1s, nullptr, [&] { ++runs; });
    posted.cancel();
    delayed.cancel();
    repeating.cancel();
    EXPECT_FALSE(delayed.isActive());
    // Cancelled tasks leave the queue at once, so nothing is pending even before time moves.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(scheduler.advance(1h), 0);
    EXPECT_EQ(runs, 0);
}

TEST(VirtualScheduler, TasksOfADestroyedOwnerNeverRun)
{
    VirtualScheduler scheduler;
    int oneShot = 0;
    int repeating = 0;
    auto owner = std::make_unique<QObject>();
    scheduler.after(10s, owner.get(), [&] { ++oneShot; });
    const TaskHandle timer = scheduler.every(1s, owner.get(), [&] { ++repeating; });
    // 3 s of virtual time gives the 1 s timer three ticks, while the 10 s delay stays pending.
    scheduler.advance(3s);
    ASSERT_EQ(repeating, 3);

    owner.reset();
    EXPECT_FALSE(timer.isActive());
    scheduler.advance(1h);
    EXPECT_EQ(oneShot, 0);
    EXPECT_EQ(repeating, 3);
    // The owner's destruction also removed both of its tasks from the pending count.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(VirtualScheduler, RunsInTimeOrderThenInSchedulingOrder)
{
    VirtualScheduler scheduler;
    struct Run {
        const char* name;
        Duration at;
    };
    std::vector<Run> runs;
    // Each recorder notes its name and the virtual time at which it ran.
    auto record = [&](const char* name) { return [&runs, &scheduler, name] { runs.push_back({name, scheduler.now()}); }; };
    scheduler.after(30ms, nullptr, record("c"));
    scheduler.after(10ms, nullptr, record("a1"));
    scheduler.after(20ms, nullptr, record("b"));
    // A post runs at time 0 like a zero delay. Because it was scheduled before after(0ms), it runs
    // first.
    scheduler.post(nullptr, record("now"));
    scheduler.after(10ms, nullptr, record("a2"));
    scheduler.after(0ms, nullptr, record("now2"));

    // Up to 25 ms these run: now, now2, a1, a2 and b. c, due at 30 ms, stays queued.
    EXPECT_EQ(scheduler.advance(25ms), 5);
    EXPECT_EQ(scheduler.now(), 25ms);
    // The remaining 5 ms reach 30 ms exactly, so a task due exactly at the new time counts as due.
    EXPECT_EQ(scheduler.advance(5ms), 1);

    const std::vector<std::pair<std::string, Duration>> expected{
        {"now", 0ms}, {"now2", 0ms}, {"a1", 10ms}, {"a2", 10ms}, {"b", 20ms}, {"c", 30ms}};
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].name, expected[i].first) << i;
        EXPECT_EQ(runs[i].at, expected[i].second) << runs[i].name;
    }
}

TEST(VirtualScheduler, TaskScheduledInsideAdvanceRunsWhenDue)
{
    VirtualScheduler scheduler;
    std::vector<Duration> runs;
    scheduler.after(10ms, nullptr, [&] {
        runs.push_back(scheduler.now());
        // Posted from inside the task at 10 ms, it runs at 10 ms within the same advance.
        scheduler.post(nullptr, [&] { runs.push_back(scheduler.now()); });
        scheduler.after(5ms, nullptr, [&] { runs.push_back(scheduler.now()); });
        scheduler.after(50ms, nullptr, [&] { runs.push_back(scheduler.now()); });
    });

    // Three runs: the outer task and its post at 10 ms, and the 5 ms delay at 15 ms. The 50 ms one
    // is due at 60 ms and stays pending.
    EXPECT_EQ(scheduler.advance(20ms), 3);
    EXPECT_EQ(runs, (std::vector<Duration>{10ms, 10ms, 15ms}));
    EXPECT_EQ(scheduler.pendingCount(), 1);
    // 40 ms from 20 ms reaches exactly 60 ms, when the last task is due.
    scheduler.advance(40ms);
    EXPECT_EQ(runs.back(), 60ms);
}

TEST(VirtualScheduler, RepeatingTimerCancelledFromItsOwnTick)
{
    VirtualScheduler scheduler;
    int ticks = 0;
    auto handle = std::make_shared<TaskHandle>();
    *handle = scheduler.every(1s, nullptr, [&ticks, handle] {
        if (++ticks == 3)
            handle->cancel();
    });
    // The handle is shared into the lambda so the third tick can cancel its own timer, and no
    // later tick within the 10 s runs.
    scheduler.advance(10s);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(handle->isActive());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// A held loop runs nothing; afterwards what fell due runs at once in time order, a repeating timer
// only once, and a delay set from there counts from the end of the hold.
TEST(VirtualScheduler, HeldLoopRunsWhatFellDueOnceItIsFree)
{
    VirtualScheduler scheduler;
    std::vector<std::string> runs;
    scheduler.after(10s, nullptr, [&] { runs.push_back("10s"); });
    scheduler.after(2s, nullptr, [&] {
        runs.push_back("2s");
        scheduler.after(1s, nullptr, [&] { runs.push_back("1s after the 2s task"); });
    });
    scheduler.every(3s, nullptr, [&] { runs.push_back("every 3s"); });

    // Time jumps to 30 s with nothing run, as if the loop were busy.
    scheduler.hold(30s);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(scheduler.now(), 30s);
    scheduler.runDue();
    // The 3 s timer fell due ten times during the hold yet runs once, after the 2 s task and
    // before the 10 s one.
    EXPECT_EQ(runs, (std::vector<std::string>{"2s", "every 3s", "10s"}));
    EXPECT_EQ(scheduler.now(), 30s);

    runs.clear();
    // The 1 s delay set by the 2s task during runDue counts from 30 s, so it falls due at 31 s
    // rather than at 3 s.
    scheduler.advance(1s);
    EXPECT_EQ(runs, std::vector<std::string>{"1s after the 2s task"});
    // At 33 s the repeating timer is due again.
    scheduler.advance(2s);
    EXPECT_EQ(runs, (std::vector<std::string>{"1s after the 2s task", "every 3s"}));
}
