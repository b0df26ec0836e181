#include "support/logging/LogWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace velmora::logging {
namespace {

using namespace std::chrono_literals;

TEST(LogWorker, DrainGivesUpAtItsDeadlineWhileATaskIsStuck)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    LogWorker worker;
    std::atomic<int> ran{0};
    worker.post([gate, &ran] {
        gate.wait();
        ++ran;
    });
    worker.post([&ran] { ++ran; });

    EXPECT_FALSE(worker.drainUntil(LogWorker::Clock::now()));  // the deadline has passed: no waiting
    EXPECT_EQ(ran.load(), 0);
    release.set_value();
    EXPECT_TRUE(worker.drainUntil(LogWorker::Clock::now() + 60s));
    EXPECT_EQ(ran.load(), 2);
}

TEST(LogWorker, StoppingLeavesAStuckTaskBehindAndDropsTheRest)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> started;
    std::future<void> hasStarted = started.get_future();
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> hasFinished = finished->get_future();
    auto laterRan = std::make_shared<std::atomic<bool>>(false);
    {
        LogWorker worker(8, 0ms);
        worker.post([gate, &started, finished] {
            started.set_value();
            gate.wait();
            finished->set_value();
        });
        worker.post([laterRan] { *laterRan = true; });
        ASSERT_EQ(hasStarted.wait_for(60s), std::future_status::ready);
    }  // returns although the first task cannot finish

    release.set_value();
    // The task that had started still finishes (it owns what it uses); the next one never runs.
    EXPECT_EQ(hasFinished.wait_for(60s), std::future_status::ready);
    EXPECT_FALSE(laterRan->load());
}

TEST(LogWorker, StoppingDoesNotWaitAgainAfterADrainGaveUp)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    {
        LogWorker worker(8, std::chrono::hours(1));
        worker.post([gate] { gate.wait(); });
        EXPECT_FALSE(worker.drainUntil(LogWorker::Clock::now()));
    }  // would wait the full hour otherwise
    release.set_value();
}

TEST(LogWorker, StoppingWritesEverythingQueuedWhenItCan)
{
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        LogWorker worker;
        for (int i = 0; i < 100; ++i)
            worker.post([ran] { ++*ran; });
    }
    EXPECT_EQ(ran->load(), 100);
}

TEST(LogWorker, PostGivesUpAtItsDeadlineWhenTheQueueStaysFull)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    LogWorker worker(1);
    worker.post([gate] { gate.wait(); });
    // One of these two fills the single place (the first may already be running); the next cannot.
    bool queued = true;
    for (int i = 0; i < 3 && queued; ++i)
        queued = worker.postUntil([] {}, LogWorker::Clock::now());
    EXPECT_FALSE(queued);
    release.set_value();
    EXPECT_TRUE(worker.postUntil([] {}, LogWorker::Clock::now() + 60s));
    worker.drain();
}

}  // namespace
}  // namespace velmora::logging
