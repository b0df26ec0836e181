#include "network/storage/ObjectKeyBuilder.h"
#include "platform/clock/FakeSystemClock.h"

#include <gtest/gtest.h>

#include <QSet>

#include <mutex>
#include <thread>
#include <vector>

namespace velmora::storage {
namespace {

TEST(ObjectKeyBuilder, KeysCarryPrefixTypeAndStrictlyIncreasingMillis)
{
    platform::FakeSystemClock clock;
    ObjectKeyBuilder builder(&clock);

    clock.setWallMillis(1700000000123);
    EXPECT_EQ(builder.keyFor(QStringLiteral("exam/42"), QStringLiteral("screeshot")),
              QStringLiteral("exam/42/screeshot_1700000000123.jpg"));
    // Same millisecond: the next key moves on by one.
    EXPECT_EQ(builder.keyFor(QStringLiteral("exam/42"), QStringLiteral("screeshot")),
              QStringLiteral("exam/42/screeshot_1700000000124.jpg"));
    // The clock stepping back does not reuse a key either.
    clock.setWallMillis(1600000000000);
    EXPECT_EQ(builder.keyFor(QStringLiteral("p"), QStringLiteral("face")), QStringLiteral("p/face_1700000000125.jpg"));
    // Once the clock is ahead again it is followed.
    clock.setWallMillis(1700000005000);
    EXPECT_EQ(builder.keyFor(QStringLiteral("p"), QStringLiteral("aiface")), QStringLiteral("p/aiface_1700000005000.jpg"));
    // Placeholders in the prefix are kept as they are.
    EXPECT_EQ(builder.keyFor(QStringLiteral("a%2b"), QStringLiteral("face")), QStringLiteral("a%2b/face_1700000005001.jpg"));
}

TEST(ObjectKeyBuilder, ConcurrentUploadsInOneMillisecondGetDistinctKeys)
{
    platform::FakeSystemClock clock;
    clock.setWallMillis(1000);
    ObjectKeyBuilder builder(&clock);
    std::mutex mutex;
    QSet<QString> keys;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const QString key = builder.keyFor(QStringLiteral("p"), QStringLiteral("screeshot"));
                std::lock_guard lock(mutex);
                keys.insert(key);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(keys.size(), 2000);
}

}  // namespace
}  // namespace velmora::storage
