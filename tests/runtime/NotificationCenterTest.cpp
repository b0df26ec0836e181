/*
 * Tests NotificationCenter, which delivers a posted name, object and userInfo map to the observers
 * registered under that name. addObserver returns an ObserverToken, and the observation ends when
 * the token is reset, destroyed or overwritten, or when an optional owner QObject is destroyed.
 * Observers without an owner run at once on the posting thread, in registration order. Owned
 * observers run on the owner's thread, queued when posted from elsewhere, and a queued delivery is
 * dropped if its observation ends first. The last tests register and post from several threads at
 * once.
 */
#include "runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include "common/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrder)
{
    NotificationCenter center;
    std::vector<int> calls;
    std::vector<Notification> seen;
    ObserverToken first = center.addObserver("upload.done", [&](const Notification& n) {
        calls.push_back(1);
        seen.push_back(n);
    });
    // Registered between first and second, yet never called: only observers of the posted name
    // run, and the count below covers that name alone.
    ObserverToken other = center.addObserver("other", [&](const Notification&) { calls.push_back(99); });
    ObserverToken second = center.addObserver("upload.done", [&](const Notification&) { calls.push_back(2); });
    ObserverToken third = center.addObserver("upload.done", [&](const Notification&) { calls.push_back(3); });

    center.post("upload.done", QString("key/a.jpg"), QVariantMap{{"code", 200}, {"ok", true}});

    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "upload.done");
    EXPECT_EQ(seen[0].object.toString(), "key/a.jpg");
    EXPECT_EQ(seen[0].userInfo.value("code").toInt(), 200);
    EXPECT_TRUE(seen[0].userInfo.value("ok").toBool());
    EXPECT_EQ(center.observerCount("upload.done"), 3);
}

TEST(NotificationCenter, ObservationEndsWithTokenOrOwner)
{
    NotificationCenter center;
    int byReset = 0, byScope = 0, byOwner = 0, byMove = 0, kept = 0;
    ObserverToken reset = center.addObserver("n", [&](const Notification&) { ++byReset; });
    auto owner = std::make_unique<QObject>();
    ObserverToken owned = center.addObserver("n", [&](const Notification&) { ++byOwner; }, owner.get());
    ObserverToken overwritten = center.addObserver("n", [&](const Notification&) { ++byMove; });
    ObserverToken keeper = center.addObserver("n", [&](const Notification&) { ++kept; });
    {
        ObserverToken scoped = center.addObserver("n", [&](const Notification&) { ++byScope; });
        // The scoped token is destroyed at the closing brace, after this first post, so every
        // observer has counted once by then.
        center.post("n");
    }
    reset.reset();
    owner.reset();
    // Move-assigning an empty token ends the observation the old one held.
    overwritten = ObserverToken();
    EXPECT_FALSE(reset.isActive());
    // An owned token turns inactive once its owner is destroyed, without being touched itself.
    EXPECT_FALSE(owned.isActive());
    EXPECT_TRUE(keeper.isActive());

    // After four different endings only keeper remains, so it reaches 2 while every other count
    // stays at 1.
    center.post("n");
    EXPECT_EQ(byReset, 1);
    EXPECT_EQ(byScope, 1);
    EXPECT_EQ(byOwner, 1);
    EXPECT_EQ(byMove, 1);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(center.observerCount("n"), 1);
}

TEST(NotificationCenter, ChangesDuringAPostTakeEffectAtOnceForRemovalsAndNextTimeForAdditions)
{
    NotificationCenter center;
    int laterCalls = 0, addedCalls = 0, selfCalls = 0;
    ObserverToken later;
    ObserverToken added;
    ObserverToken self;
    ObserverToken remover = center.addObserver("n", [&](const Notification&) {
        // Resetting later during the post keeps it from being called in this same post, even
        // though it comes after. The added observer is first called on the next post, which finds
        // it active and adds no other.
        later.reset();
        if (!added.isActive())
            added = center.addObserver("n", [&](const Notification&) { ++addedCalls; });
    });
    self = center.addObserver("n", [&](const Notification&) {
        ++selfCalls;
        self.reset();  // ending its own observation while running
    });
    later = center.addObserver("n", [&](const Notification&) { ++laterCalls; });

    center.post("n");
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(addedCalls, 0);
    EXPECT_EQ(selfCalls, 1);
    center.post("n");
    EXPECT_EQ(addedCalls, 1);
    // self ended itself during the first post, so the second one leaves its count at 1.
    EXPECT_EQ(selfCalls, 1);
}

TEST(NotificationCenter, DeliversOnThePostingThread)
{
    NotificationCenter center;
    QThread* handledOn = nullptr;
    ObserverToken token = center.addObserver("n", [&](const Notification&) { handledOn = QThread::currentThread(); });
    QThread* workerThread = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerThread = QThread::currentThread();
        center.post("n");
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_NE(handledOn, nullptr);
    // Without an owner the handler ran inside post on the worker, not on the test's thread.
    EXPECT_EQ(handledOn, workerThread);
    EXPECT_NE(handledOn, QThread::currentThread());
}

// Runs `work` on a worker thread and waits (bounded) until it is done.
void onWorker(const std::function<void()>& work)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
}

TEST(NotificationCenter, OwnedObserverReceivesOnItsOwnersThread)
{
    NotificationCenter center;
    QObject owner;
    std::vector<QThread*> handledOn;
    std::vector<QString> keys;
    ObserverToken token = center.addObserver(
        "upload.done",
        [&](const Notification& n) {
            handledOn.push_back(QThread::currentThread());
            keys.push_back(n.object.toString());
        },
        &owner);

    onWorker([&] {
        center.post("upload.done", QString("a.jpg"));
        center.post("upload.done", QString("b.jpg"));
    });
    // The owner lives on this thread, whose events are not processed while the worker runs, so
    // both deliveries are still queued; they arrive in posting order once waitUntil lets this
    // thread process them.
    EXPECT_TRUE(handledOn.empty()) << "not on the posting thread";
    ASSERT_TRUE(velmora::test::waitUntil([&] { return handledOn.size() == 2; }));
    EXPECT_EQ(handledOn, (std::vector<QThread*>{owner.thread(), owner.thread()}));
    EXPECT_EQ(keys, (std::vector<QString>{"a.jpg", "b.jpg"}));

    center.post("upload.done", QString("c.jpg"));  // on the owner's own thread: at once
    EXPECT_EQ(keys.size(), 3u);
}

TEST(NotificationCenter, QueuedDeliveryIsDroppedWhenTheOwnerOrTheObservationEnds)
{
    NotificationCenter center;
    auto owner = std::make_unique<QObject>();
    int ownedCalls = 0, resetCalls = 0, keptCalls = 0;
    ObserverToken owned = center.addObserver("n", [&](const Notification&) { ++ownedCalls; }, owner.get());
    ObserverToken reset = center.addObserver("n", [&](const Notification&) { ++resetCalls; }, owner.get());
    QObject keeper;
    ObserverToken kept = center.addObserver("n", [&](const Notification&) { ++keptCalls; }, &keeper);

    onWorker([&] { center.post("n"); });
    // Both owned deliveries are still queued when the owner dies, and reset ends the second
    // observation too, so neither handler may run. Keeper's delivery shows the queue was
    // processed, and sendPostedEvents flushes anything still pending.
    owner.reset();  // while the deliveries are in flight
    reset.reset();
    ASSERT_TRUE(velmora::test::waitUntil([&] { return keptCalls == 1; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ownedCalls, 0);
    EXPECT_EQ(resetCalls, 0);
}

TEST(NotificationCenter, OwnerDestroyedWhileAWorkerPostsIsNeverCalledAfterwards)
{
    NotificationCenter center;
    auto owner = std::make_unique<QObject>();
    bool ownerAlive = true;  // read and written on this thread only
    int calls = 0, callsAfterDeath = 0;
    ObserverToken token = center.addObserver(
        "n",
        [&](const Notification&) {
            ++calls;
            if (!ownerAlive)
                ++callsAfterDeath;
        },
        owner.get());

    std::atomic<int> posted{0};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // 20000 posts keep queued deliveries coming while the owner is destroyed; ownerAlive needs
        // no atomic because the owned handler runs on the owner's thread, which is this one.
        for (int i = 0; i < 20000; ++i) {
            center.post("n");
            ++posted;
        }
    }));
    worker->start();
    ASSERT_TRUE(velmora::test::waitUntil([&] { return posted.load() > 100; }, std::chrono::seconds(30)));
    // At least one delivery must arrive before the owner dies, so the later check that calls is
    // above zero proves delivery worked at all.
    ASSERT_TRUE(velmora::test::waitUntil([&] { return calls > 0; }, std::chrono::seconds(30)));
    ownerAlive = false;
    owner.reset();  // most likely while the worker is still posting
    ASSERT_TRUE(worker->wait(30000));
    // Flushes deliveries queued before the worker ended; none of them may reach the destroyed
    // owner.
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(callsAfterDeath, 0);
}

TEST(NotificationCenter, ConcurrentObserversAndPostsAreSafe)
{
    NotificationCenter center;
    std::atomic<int> steadyCalls{0};
    ObserverToken steady = center.addObserver("n", [&](const Notification&) { ++steadyCalls; });
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&center] {
            // Shared: another thread's post may still be inside this handler after reset() returns.
            auto own = std::make_shared<std::atomic<int>>(0);
            for (int i = 0; i < kRounds; ++i) {
                // Each round adds, posts to and removes an observer on its own thread while the
                // others do the same. steady therefore sees exactly one call per post: 4 threads
                // times 300 rounds gives 1200, and afterwards only steady remains.
                ObserverToken token = center.addObserver("n", [own](const Notification& n) {
                    *own += n.userInfo.value("i").toInt() >= 0 ? 1 : 0;
                });
                center.post("n", {}, QVariantMap{{"i", i}});
                token.reset();
                (void)center.observerCount("n");
            }
        }));
    }
    for (auto& thread : threads)
        thread->start();
    for (auto& thread : threads)
        ASSERT_TRUE(thread->wait(30000));
    EXPECT_EQ(steadyCalls.load(), kThreads * kRounds);
    EXPECT_EQ(center.observerCount("n"), 1);
}

}  // namespace
