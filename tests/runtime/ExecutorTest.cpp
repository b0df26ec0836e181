#include "runtime/Executor.h"

#include "common/WaitUntil.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace velmora;
using velmora::test::waitUntil;

namespace {

TEST(Executor, BackgroundRunsOffTheMainThread)
{
    // Shared with the task, which may run after a failed wait returned.
    const auto ranOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    Executor::shared().background([ranOn] { *ranOn = QThread::currentThread(); });
    ASSERT_TRUE(waitUntil([&] { return ranOn->load() != nullptr; }));
    EXPECT_NE(ranOn->load(), QCoreApplication::instance()->thread());
}

TEST(Executor, MainHopRunsOnTheMainThreadWhileItsContextLives)
{
    QThread* const mainThread = QCoreApplication::instance()->thread();
    auto alive = std::make_unique<QObject>();
    auto doomed = std::make_unique<QObject>();
    std::atomic<QThread*> aliveRanOn{nullptr};
    std::atomic<bool> doomedRan{false};
    const auto unboundRan = std::make_shared<std::atomic<bool>>(false);  // outlives a failed wait

    // Scheduled from a worker while the main loop is not turning, so both hops are still queued.
    std::unique_ptr<QThread> worker(QThread::create([&, aliveContext = alive.get(), doomedContext = doomed.get()] {
        Executor::shared().main(aliveContext, [&] { aliveRanOn = QThread::currentThread(); });
        Executor::shared().main(doomedContext, [&] { doomedRan = true; });
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    // The second context goes before the loop reaches its hop.
    doomed.reset();
    Executor::shared().main(nullptr, [unboundRan] { *unboundRan = true; });

    ASSERT_TRUE(waitUntil([&] { return unboundRan->load(); }));
    EXPECT_EQ(aliveRanOn.load(), mainThread);
    EXPECT_FALSE(doomedRan.load());
}

}  // namespace
