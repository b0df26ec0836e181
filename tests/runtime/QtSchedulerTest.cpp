/*
 * Checks that QtScheduler's post, after and every run their tasks on the main thread's Qt event
 * loop. It also checks that they honour cancellation and owner destruction, and that they pick a
 * timer type by kind. Each test gives its tasks a QObject owner in its own frame and waits on the
 * loop with waitUntil. It then calls drainPast, which lets any stray task fall due before the
 * counters are checked. The timer-type test finds the scheduler's QTimer by its interval among the
 * application's direct children, so each case uses an interval of its own.
 */
#include "runtime/QtScheduler.h"

#include "common/WaitUntil.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::waitUntil;

namespace {

// A later one-shot task: once it has run, anything due before it would have run too.
void drainPast(QtScheduler& scheduler, Duration delay)
{
    bool done = false;
    // Owned by this frame, so a wait that gives up leaves no task that writes into it.
    const QObject frame;
    scheduler.after(delay, &frame, [&] { done = true; });
    // ASSERT_TRUE in a void helper only returns from drainPast on failure; the calling test goes
    // on to its own checks.
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

TEST(QtScheduler, PostAfterAndEveryRunOnTheLoop)
{
    QtScheduler scheduler;
    bool posted = false;
    int delayed = 0;
    int ticks = 0;
    const QObject frame;  // a failed wait leaves no task behind that writes into this frame
    scheduler.post(&frame, [&] { posted = true; });
    EXPECT_FALSE(posted) << "a posted task waits for a later loop turn";
    // The 20 ms delay falls due after the first 10 ms tick, and the wait below needs it to have
    // run exactly once.
    scheduler.after(20ms, &frame, [&] { ++delayed; });
    const TaskHandle timer = scheduler.every(10ms, &frame, [&] { ++ticks; });

    // Three ticks or more show that the timer repeats rather than running once like the delay.
    ASSERT_TRUE(waitUntil([&] { return posted && delayed == 1 && ticks >= 3; }));
    // The 60 ms drain below spans several 10 ms periods, so a timer still live after this cancel
    // would add ticks.
    timer.cancel();
    const int ticksAtCancel = ticks;
    drainPast(scheduler, 60ms);
    EXPECT_EQ(delayed, 1);
    EXPECT_EQ(ticks, ticksAtCancel);
}

// The timer that carries a task, found by its interval among the application's children.
const QTimer* timerWithInterval(Duration interval)
{
    for (const QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->interval() == interval.count())
            return timer;
    }
    // The caller asserts against nullptr, so a task that made no child timer fails the case there.
    return nullptr;
}

TEST(QtScheduler, RepeatingTimersAreCoarseOneShotDelaysExact)
{
    struct Case {
        bool repeat;
        Duration interval;
        Qt::TimerType type;
    };
    // The two intervals differ so each case finds only its own timer. At over four seconds each,
    // neither fires before the cancel at the end of its case.
    const Case cases[] = {{true, 4321ms, Qt::CoarseTimer}, {false, 4322ms, Qt::PreciseTimer}};
    QtScheduler scheduler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval.count());
        // With no owner, the task lives until the cancel below, which keeps it from carrying into
        // the next case or test.
        const TaskHandle task = c.repeat ? scheduler.every(c.interval, nullptr, [] {})
                                         : scheduler.after(c.interval, nullptr, [] {});
        const QTimer* timer = timerWithInterval(c.interval);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->timerType(), c.type);
        task.cancel();
    }
}

TEST(QtScheduler, CancelledOrOwnerlessTasksNeverRun)
{
    QtScheduler scheduler;
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    // All three owned tasks are scheduled before any loop turn, and the owner goes before the
    // drain, so none gets a chance to run.
    scheduler.after(10ms, owner.get(), [&] { ++runs; });
    scheduler.every(10ms, owner.get(), [&] { ++runs; });
    scheduler.post(owner.get(), [&] { ++runs; });
    // An ownerless task, cancelled well before its 10 ms delay falls due.
    const TaskHandle cancelled = scheduler.after(10ms, nullptr, [&] { ++runs; });
    cancelled.cancel();
    owner.reset();

    // 60 ms covers each 10 ms delay several times over, so any of the four tasks that could run
    // would have run by now.
    drainPast(scheduler, 60ms);
    EXPECT_EQ(runs, 0);
}

TEST(QtScheduler, RepeatingTimerStopsWhenItsOwnerGoesMidway)
{
    QtScheduler scheduler;
    int ticks = 0;
    auto owner = std::make_unique<QObject>();
    const TaskHandle timer = scheduler.every(5ms, owner.get(), [&] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 2; }));
    // Destroying the owner stops the timer at once: isActive reads false without a loop turn.
    owner.reset();
    EXPECT_FALSE(timer.isActive());
    const int ticksAtDestruction = ticks;
    drainPast(scheduler, 40ms);
    EXPECT_EQ(ticks, ticksAtDestruction);
}

TEST(QtScheduler, TasksScheduledFromAWorkerRunOnTheMainThread)
{
    QtScheduler scheduler;
    // The application object's thread is the one whose loop runs the tasks.
    QThread* const mainThread = QCoreApplication::instance()->thread();
    std::atomic<int> onMain{0};
    std::atomic<int> elsewhere{0};
    // The counters are atomic because record could run on any thread; only onMain should ever
    // move.
    auto record = [&] { (QThread::currentThread() == mainThread ? onMain : elsewhere)++; };
    // The worker stores the repeating task's handle here for the main thread to cancel once the
    // worker has ended.
    auto repeating = std::make_shared<TaskHandle>();
    const QObject frame;  // a failed wait leaves no task behind that writes into this frame

    std::unique_ptr<QThread> worker(QThread::create([&] {
        scheduler.post(&frame, record);
        scheduler.after(5ms, &frame, record);
        *repeating = scheduler.every(5ms, &frame, record);
    }));
    worker->start();
    // Waiting for the worker to end means all three schedule calls have returned before the main
    // loop is checked.
    ASSERT_TRUE(worker->wait(5000));

    // Four runs from three tasks need at least two repeating ticks, whether or not the delay has
    // run yet.
    ASSERT_TRUE(waitUntil([&] { return onMain.load() >= 4; }));
    repeating->cancel();
    EXPECT_EQ(elsewhere.load(), 0);
}

}  // namespace
