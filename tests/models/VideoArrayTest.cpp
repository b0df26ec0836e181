/*
 * Exercises VideoArray, a bounded queue of ImageModel pictures. front() takes the oldest picture,
 * and tail() takes the newest. Each picture is tagged with its time text so order can be checked.
 * Single-threaded tests cover an empty queue, null adds, and adds beyond capacity, where the
 * newest queued picture is replaced by the new one. Threaded tests check that concurrent adds and
 * takes lose nothing while there is room, that racing adds keep the oldest pictures and the bound,
 * and that the queue never overfills while it hovers at its bound.
 */
#include "models/VideoArray.h"

#include "ModelJson.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

using test::PrintTo;

// Builds a picture without a dictionary and sets only its time, which serves as the tag checked
// later.
std::shared_ptr<ImageModel> picture(const QString& time)
{
    auto item = ImageModel::modelWithDict();
    item->time = time;
    return item;
}

// Calls front() as many times as the size read at the start and collects the times oldest first.
// The fixed count ends the loop even if front() returns null.
QStringList drainOldestFirst(VideoArray& queue)
{
    QStringList times;
    for (qint64 bound = queue.getSize(); bound > 0; --bound) {
        if (auto item = queue.front())
            times << item->time;
    }
    return times;
}

TEST(VideoArray, TakesOldestFirstAndNewestFromTheTail)
{
    VideoArray queue(30);
    for (const char* t : {"1", "2", "3"})
        queue.addObject(picture(QString::fromLatin1(t)));
    ASSERT_EQ(queue.getSize(), 3);
    // tail() removes the newest picture, so after it and two front() calls the queue of three is
    // empty.
    EXPECT_EQ(queue.tail()->time, "3");
    EXPECT_EQ(queue.front()->time, "1");
    EXPECT_EQ(queue.front()->time, "2");
    EXPECT_EQ(queue.getSize(), 0);
}

TEST(VideoArray, EmptyQueueGivesNothing)
{
    VideoArray queue(30);
    EXPECT_EQ(queue.front(), nullptr);
    EXPECT_EQ(queue.tail(), nullptr);
    EXPECT_EQ(queue.getSize(), 0);
    // Adding null is ignored, so the size stays at 0.
    queue.addObject(nullptr);
    EXPECT_EQ(queue.getSize(), 0);
}

struct FullCase {
    const char* label;
    qint64 capacity;
    int added;
    QStringList expected;  // the queue afterwards, oldest first
};

QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

class VideoArrayFull : public ::testing::TestWithParam<FullCase> {};

TEST_P(VideoArrayFull, DropsTheNewestQueuedItemToTakeTheLatestArrival)
{
    const FullCase& c = GetParam();
    VideoArray queue(c.capacity);
    for (int i = 1; i <= c.added; ++i)
        queue.addObject(picture(QString::number(i)));
    EXPECT_EQ(drainOldestFirst(queue), c.expected);
}

// At capacity 30, the 31st add replaces item 30 with 31, leaving items 1 to 29 and then 31. With
// 40 adds, each extra add replaces the last slot again, leaving items 1 to 29 and then 40.
// Capacities 1 and 0 both end up holding only the latest picture.
const FullCase kFullCases[] = {
    {"exactly full", 30, 30, numbers(1, 30)},
    {"one more than full keeps 29 oldest and the new one", 30, 31, numbers(1, 29) << "31"},
    {"many more than full", 30, 40, numbers(1, 29) << "40"},
    {"capacity one keeps the latest", 1, 3, {"3"}},
    {"capacity zero keeps the latest", 0, 3, {"3"}},
};

INSTANTIATE_TEST_SUITE_P(Models, VideoArrayFull, ::testing::ValuesIn(kFullCases), test::LabelName());

// Producers add while the queue has room (a room semaphore of 30 slots keeps it from filling),
// consumers take concurrently: every picture must come out exactly once, and each consumer must
// see every producer's pictures in the order they were added.
TEST(VideoArray, ConcurrentAddsAndTakesLoseNothingWhileThereIsRoom)
{
    constexpr int kCapacity = 30;
    constexpr int kProducers = 4;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 500;
    constexpr int kTotal = kProducers * kPerProducer;

    VideoArray queue(kCapacity);
    // room counts free slots, so producers never add to a full queue. queued counts added
    // pictures, so a consumer calls front() only when a picture is there. A 10-second timeout ends
    // a thread instead of hanging the test.
    QSemaphore room(kCapacity);
    QSemaphore queued(0);
    // fetch_sub returns the previous value, so exactly kTotal takes are granted across all
    // consumers. Later calls see 0 or less and stop.
    std::atomic<int> takesLeft{kTotal};
    std::atomic<int> maxSeen{0};
    std::vector<std::vector<QString>> takenBy(kConsumers);

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                if (!room.tryAcquire(1, 10000))
                    return;
                queue.addObject(picture(QStringLiteral("%1:%2").arg(p).arg(i)));
                queued.release();
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            while (takesLeft.fetch_sub(1) > 0) {
                if (!queued.tryAcquire(1, 10000))
                    return;
                const int size = static_cast<int>(queue.getSize());
                int seen = maxSeen.load();
                // Raises maxSeen to size. A failed exchange reloads seen, and the loop stops once
                // seen is at least size.
                while (size > seen && !maxSeen.compare_exchange_weak(seen, size)) {
                }
                const auto item = queue.front();
                // A null front() is recorded as "missing", so the count checks below catch it.
                takenBy[c].push_back(item ? item->time : QStringLiteral("missing"));
                room.release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_LE(maxSeen.load(), kCapacity);
    EXPECT_EQ(queue.getSize(), 0);

    std::map<QString, int> seenCount;
    for (int c = 0; c < kConsumers; ++c) {
        // lastOf holds the last index this consumer saw from each producer, and each later index
        // must be higher.
        std::vector<int> lastOf(kProducers, -1);
        for (const QString& time : takenBy[c]) {
            ++seenCount[time];
            const QStringList parts = time.split(u':');
            ASSERT_EQ(parts.size(), 2) << time.toStdString();
            const int producer = parts[0].toInt();
            const int index = parts[1].toInt();
            EXPECT_GT(index, lastOf[producer]) << "consumer " << c << " got " << time.toStdString() << " out of order";
            lastOf[producer] = index;
        }
    }
    // Every one of the 2000 tags must appear, and each exactly once.
    EXPECT_EQ(static_cast<int>(seenCount.size()), kTotal);
    EXPECT_TRUE(std::all_of(seenCount.begin(), seenCount.end(), [](const auto& e) { return e.second == 1; }));
}

// Adders racing on a full queue: it never grows past its bound, the oldest pictures stay where they
// are, and the one survivor among the racers is the very last picture some adder sent.
TEST(VideoArray, ConcurrentAddsOnAFullQueueKeepTheBoundAndTheOldest)
{
    constexpr int kCapacity = 30;
    constexpr int kAdders = 4;
    constexpr int kPerAdder = 300;

    VideoArray queue(kCapacity);
    // Fills the queue to one below capacity, so the racing adders reach the bound almost at once.
    for (int i = 0; i < kCapacity - 1; ++i)
        queue.addObject(picture(QStringLiteral("old:%1").arg(i)));

    std::atomic<int> maxSeen{0};
    std::vector<std::thread> threads;
    for (int a = 0; a < kAdders; ++a) {
        threads.emplace_back([&, a] {
            for (int i = 0; i < kPerAdder; ++i) {
                queue.addObject(picture(QStringLiteral("%1:%2").arg(a).arg(i)));
                const int size = static_cast<int>(queue.getSize());
                int seen = maxSeen.load();
                while (size > seen && !maxSeen.compare_exchange_weak(seen, size)) {
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    // The size must reach the capacity exactly, and the earlier check in the loop shows it never
    // went past it.
    EXPECT_EQ(maxSeen.load(), kCapacity);
    const QStringList left = drainOldestFirst(queue);
    ASSERT_EQ(left.size(), kCapacity);
    for (int i = 0; i < kCapacity - 1; ++i)
        EXPECT_EQ(left[i], QStringLiteral("old:%1").arg(i));
    // Each add on the full queue replaces the last survivor, so the survivor is expected to be the
    // last picture (index kPerAdder - 1) that some adder sent.
    EXPECT_TRUE(left.last().endsWith(QStringLiteral(":%1").arg(kPerAdder - 1))) << left.last().toStdString();
}

// Adders and a taker keep the queue hovering at its bound, where deciding "full" and dropping or
// appending must happen as one step: the queue must never be seen above its capacity.
TEST(VideoArray, ConcurrentAddsAndTakesAtTheBoundNeverOverfill)
{
    constexpr int kCapacity = 30;
    constexpr int kAdders = 4;
    constexpr int kPerAdder = 2000;

    VideoArray queue(kCapacity);
    std::atomic<int> maxSeen{0};
    std::atomic<int> addersLeft{kAdders};
    // Records the largest size any thread has observed so far.
    const auto note = [&] {
        const int size = static_cast<int>(queue.getSize());
        int seen = maxSeen.load();
        while (size > seen && !maxSeen.compare_exchange_weak(seen, size)) {
        }
    };

    std::vector<std::thread> threads;
    for (int a = 0; a < kAdders; ++a) {
        threads.emplace_back([&, a] {
            for (int i = 0; i < kPerAdder; ++i) {
                queue.addObject(picture(QStringLiteral("%1:%2").arg(a).arg(i)));
                note();
            }
            --addersLeft;
        });
    }
    threads.emplace_back([&] {
        // The taker stops once every adder is done, or after as many takes as there are adds.
        // front() on an empty queue is allowed, and its result is ignored.
        for (int i = 0; i < kAdders * kPerAdder && addersLeft.load() > 0; ++i) {
            queue.front();
            note();
        }
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_LE(maxSeen.load(), kCapacity);
    EXPECT_LE(queue.getSize(), kCapacity);
}

}  // namespace
