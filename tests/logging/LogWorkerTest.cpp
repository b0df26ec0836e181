#include "support/logging/LogWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A worker with one place and a record of what ran and of the drop notes, in order. Once jammed,
// a task hangs in it (a stuck disk) until released, and the one place is taken.
class StuckFullQueue {
public:
    explicit StuckFullQueue(std::chrono::milliseconds stopWait = std::chrono::seconds(2),
                            std::chrono::milliseconds postWait = std::chrono::hours(1))
        : worker(std::make_unique<LogWorker>(1, stopWait, postWait, [ran = ran](std::uint64_t dropped) {
              ran->push_back("dropped " + std::to_string(dropped));
          }))
    {
    }

    void jam()
    {
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> hasStarted = started->get_future();
        worker->post([gate = gate, ran = ran, started] {
            started->set_value();
            gate.wait();
            ran->push_back("stuck");
        });
        EXPECT_EQ(hasStarted.wait_for(60s), std::future_status::ready);
        worker->post(record("queued"));  // takes the one place
    }

    // The tasks only touch `ran` on the worker thread; read it once drained.
    std::function<void()> record(std::string name) const
    {
        return [ran = ran, name = std::move(name)] { ran->push_back(name); };
    }

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::shared_ptr<std::vector<std::string>> ran = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<LogWorker> worker;
};

TEST(LogWorker, StoppingDoesNotWaitAgainAfterABoundedWaitGaveUp)
{
    struct Case {
        const char* name;
        std::function<bool(LogWorker&)> boundedWait;
    };
    const Case cases[] = {
        {"drain", [](LogWorker& worker) { return worker.drainUntil(LogWorker::Clock::now()); }},
        {"post", [](LogWorker& worker) { return worker.postUntil([] {}, LogWorker::Clock::now()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckFullQueue queue(std::chrono::hours(1));
        queue.jam();
        EXPECT_FALSE(c.boundedWait(*queue.worker));
        auto stopping = std::async(std::launch::async, [&] { queue.worker.reset(); });
        EXPECT_EQ(stopping.wait_for(60s), std::future_status::ready);  // would wait the full hour otherwise
        queue.release.set_value();
    }
}

TEST(LogWorker, APostThatFindsNoRoomIsDroppedAtOnceOnceTheExitHasBegunOrItWaitedItsBound)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds postWait;
        std::function<void(StuckFullQueue&)> arrange;
    };
    const auto now = [] { return LogWorker::Clock::now(); };
    const Case cases[] = {
        {"the exit's drain went through", std::chrono::hours(1),
         [&](StuckFullQueue& queue) {
             EXPECT_TRUE(queue.worker->drainUntil(now() + 60s));
             queue.jam();
         }},
        {"the exit's drain gave up", std::chrono::hours(1),
         [&](StuckFullQueue& queue) {
             queue.jam();
             EXPECT_FALSE(queue.worker->drainUntil(now()));
         }},
        {"the exit's post gave up", std::chrono::hours(1),
         [&](StuckFullQueue& queue) {
             queue.jam();
             EXPECT_FALSE(queue.worker->postUntil([] {}, now()));
         }},
        {"the post waited its bound", 0ms, [](StuckFullQueue& queue) { queue.jam(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckFullQueue queue(std::chrono::seconds(2), c.postWait);
        c.arrange(queue);
        LogWorker& worker = *queue.worker;
        // The exit's flush that follows does not wait either once messages are being dropped.
        auto posting = std::async(std::launch::async, [&] {
            worker.post(queue.record("dropped message"));
            return worker.postUntil(queue.record("exit flush"), now() + std::chrono::hours(1));
        });
        EXPECT_EQ(posting.wait_for(60s), std::future_status::ready);
        queue.release.set_value();  // lets a hanging post through, so the test ends either way
        EXPECT_FALSE(posting.get());

        worker.drain();
        worker.post(queue.record("next"));  // there is room again: the count goes first
        worker.drain();
        EXPECT_EQ(*queue.ran, (std::vector<std::string>{"stuck", "queued", "dropped 1", "next"}));
    }
}

TEST(LogWorker, TheDropCountIsWrittenWhenTheQueueStops)
{
    StuckFullQueue queue(std::chrono::seconds(60), 0ms);
    queue.jam();
    queue.worker->post(queue.record("dropped"));
    queue.worker->post(queue.record("dropped too"));
    queue.release.set_value();
    queue.worker.reset();
    EXPECT_EQ(*queue.ran, (std::vector<std::string>{"stuck", "queued", "dropped 2"}));
}

TEST(LogWorker, KeptTasksGoInOverTheCapacityInsteadOfBeingDropped)
{
    StuckFullQueue queue(std::chrono::seconds(60), 0ms);
    queue.jam();
    queue.worker->post(queue.record("dropped"));
    queue.worker->postKept(queue.record("kept"));
    queue.release.set_value();
    queue.worker->drain();
    EXPECT_EQ(*queue.ran, (std::vector<std::string>{"stuck", "queued", "dropped 1", "kept"}));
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
