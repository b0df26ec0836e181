/*
 * Tests the server-time logic reached through UtilTools. One fetch of examinee/api/common/time
 * synchronises ServerClock, after which time advances with the fake clock's uptime in whole
 * seconds. A fake system clock, a fake gateway whose pending request each test answers or fails by
 * hand, and a recording toaster let each test drive the logic and watch what it shows. Cases cover
 * failed and rejected replies, parsing of the time field, the login fetch, the five-minute
 * clock-error probe, time_stamp storage and expiry, and date helpers.
 */
#include "network/clock/ServerClock.h"

#include "common/FakeGateway.h"
#include "common/SignedGateway.h"
#include "common/RecordingToaster.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/clock/FakeSystemClock.h"
#include "runtime/DeploymentConfig.h"
#include "support/SystemCacheTools.h"
#include "support/Toast.h"
#include "util/UtilTools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace velmora;

namespace {

constexpr qint64 kServerMillis = 1700000000123;
const QString kBase = QStringLiteral("https://gw.test/");

QByteArray timeReply(qint64 millis)
{
    // A reply in the shape the fetch accepts: code 200 and data.time in milliseconds.
    return QStringLiteral(R"({"code":200,"msg":"ok","data":{"time":%1}})").arg(millis).toUtf8();
}

class ServerClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A fresh store file keeps a time_stamp from another test from leaking in.
        SystemCacheTools::setStorePath(m_dir.filePath("store.json"));
        // Installs the fake clock as the shared one before any clock code reads it.
        platform::SystemClock::setShared(&clock);
        // Builds the signed gateway over the fake one with the test salt, leaving its last
        // argument empty.
        signedGateway.emplace(test::SignedGateway::config(kBase, QStringLiteral("abcdefg")), &gateway, std::nullopt);
        // Uptime starts at 1000 s so tests can move it forward: 1061 s means 61 s have passed.
        clock.setUptimeSeconds(1000);
    }

    // Asks for "t" and answers the fetch (if one goes out) with `reply`, or fails it.
    std::optional<QString> timestampAnswered(const std::optional<QByteArray>& reply)
    {
        std::optional<QString> t;
        UtilTools::getTimestamp([&](const QString& value) { t = value; });
        // Lets queued work run so the request, if one is made, reaches the fake gateway before it
        // is checked.
        test::settle();
        // With no pending request, the answer came from the already synchronised clock.
        if (gateway.hasPending()) {
            if (reply)
                gateway.answer(*reply);
            else
                gateway.fail(-1004);
            test::settle();
        }
        // t stays empty if the callback never ran.
        return t;
    }

    platform::FakeSystemClock clock;
    test::FakeGateway gateway;
    std::optional<test::SignedGateway> signedGateway;
    test::RecordingToaster toaster;

private:
    QTemporaryDir m_dir;
};

TEST_F(ServerClockTest, SynchronisesOnceThenAdvancesWithWholeSecondsOfUptime)
{
    EXPECT_EQ(timestampAnswered(timeReply(kServerMillis)), QString::number(kServerMillis));
    // Exactly one request went out, to the time endpoint.
    ASSERT_EQ(gateway.urls, QStringList{kBase + "examinee/api/common/time"});
    EXPECT_TRUE(ServerClock::shared().isSynchronised());

    // Still 1000 s of uptime: no new fetch, same time.
    EXPECT_EQ(timestampAnswered(std::nullopt), QString::number(kServerMillis));
    clock.setUptimeSeconds(1061);
    // 1061 − 1000 = 61 s of uptime, so the result is 1700000000123 + 61000.
    EXPECT_EQ(timestampAnswered(std::nullopt), QString::number(kServerMillis + 61000));
    std::optional<QString> serverTime;
    UtilTools::getServerTime([&](const QString& value) { serverTime = value; });
    EXPECT_EQ(serverTime, QString::number(kServerMillis + 61000));
    // dateOfNow reads the same 61 s of elapsed uptime, as a double.
    EXPECT_DOUBLE_EQ(UtilTools::dateOfNow(), 61.0);
    EXPECT_EQ(gateway.urls.size(), 1);
    EXPECT_TRUE(toaster.shown().isEmpty());
}

TEST_F(ServerClockTest, FailedFetchYieldsMissingTimeAndFetchesAgainNextTime)
{
    // -1001 is what callers receive when no time is known.
    EXPECT_EQ(timestampAnswered(std::nullopt), "-1001");
    EXPECT_FALSE(ServerClock::shared().isSynchronised());
    EXPECT_TRUE(toaster.lines().contains("[input_warn] 您当前网络不佳！"));

    EXPECT_EQ(timestampAnswered(timeReply(kServerMillis)), QString::number(kServerMillis));
    // The failure left the clock unsynchronised, so this call fetched again: two URLs in all.
    EXPECT_EQ(gateway.urls.size(), 2);
    EXPECT_TRUE(ServerClock::shared().isSynchronised());
}

// The gateway keeps a 10408 reply to itself; the fetch still ends, as a failure without a network
// toast, so a caller waiting for "t" goes on.
TEST_F(ServerClockTest, ATimeReplyTheGatewayKeepsEndsAsAFailedFetch)
{
    const QByteArray kept = R"({"code":10408,"msg":"请重新登录"})";
    EXPECT_EQ(timestampAnswered(kept), "-1001");
    EXPECT_FALSE(ServerClock::shared().isSynchronised());
    EXPECT_TRUE(toaster.lines().isEmpty()) << toaster.lines().join('\n').toStdString();

    std::optional<QString> t;
    UtilTools::getTimestampLogin([&](const QString& value) { t = value; });
    test::settle();
    ASSERT_TRUE(gateway.hasPending());
    gateway.answer(kept);
    test::settle();
    EXPECT_EQ(t, "-1001");

    EXPECT_EQ(timestampAnswered(timeReply(kServerMillis)), QString::number(kServerMillis));
    // Three fetches: one for each of the two kept replies and one for this answer, which
    // synchronises.
    EXPECT_EQ(gateway.urls.size(), 3);
}

TEST_F(ServerClockTest, RepliesWithoutTrustworthyTimeDoNotSynchronise)
{
    // Each reply lacks a time to trust: a code other than 200 or none at all, a time that is zero,
    // negative, missing, not a number or beyond 64 bits, or a body that is not JSON. Each must
    // give -1001, make one fetch, leave the clock unsynchronised and show one network toast.
    const QByteArray replies[] = {
        R"({"code":500,"msg":"busy","data":{"time":1700000000123}})",
        R"({"code":200,"data":{"time":0}})",
        R"({"code":200,"data":{"time":-5}})",
        R"({"code":200,"data":{}})",
        R"({"code":200,"data":{"time":"soon"}})",
        R"({"code":200,"data":{"time":true}})",
        R"({"code":200,"data":{"time":1e19}})",
        R"({"code":200,"data":{"time":"99999999999999999999"}})",
        R"({"data":{"time":1700000000123}})",
        "not json",
    };
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        toaster.clear();
        const int before = gateway.urls.size();
        EXPECT_EQ(timestampAnswered(reply), "-1001");
        EXPECT_EQ(gateway.urls.size(), before + 1);
        EXPECT_FALSE(ServerClock::shared().isSynchronised());
        EXPECT_EQ(toaster.lines(), QStringList{"[input_warn] 您当前网络不佳！"});
    }
}

// The time reads as any integer of a reply: exactly, blanks before the digits skipped, a fraction
// dropped.
TEST_F(ServerClockTest, ReadsServerTimeAsA64BitInteger)
{
    const struct {
        QByteArray time;
        const char* t;
    } rows[] = {
        {"9007199254740993", "9007199254740993"},  // beyond the integers a double holds exactly
        {R"(" 1700000000123")", "1700000000123"},
        {"1700000000123.7", "1700000000123"},
        {R"("1700000000123.7")", "1700000000123"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time.toStdString());
        // reset clears the synchronisation, so each row makes a fresh fetch.
        ServerClock::shared().reset();
        EXPECT_EQ(timestampAnswered(R"({"code":200,"data":{"time":)" + row.time + "}}"), QString::fromLatin1(row.t));
        EXPECT_TRUE(ServerClock::shared().isSynchronised());
    }
}

TEST_F(ServerClockTest, LoginFetchAlwaysFetchesAndResynchronises)
{
    UtilTools::settingInitTimeValue(5000);
    std::optional<QString> t;
    UtilTools::getTimestampLogin([&](const QString& value) { t = value; });
    test::settle();
    ASSERT_TRUE(gateway.hasPending());
    // Uptime moves 10 s while the request is pending. currentServerTime still equals the reply's
    // time, so the clock is anchored when the answer arrives, not when the request was made.
    clock.setUptimeSeconds(1010);
    gateway.answer(timeReply(kServerMillis));
    test::settle();
    EXPECT_EQ(t, QString::number(kServerMillis));
    EXPECT_EQ(ServerClock::shared().currentServerTime(), kServerMillis);
}

TEST_F(ServerClockTest, ClockErrorProbeUsesFiveMinuteThresholdBothWays)
{
    struct Case {
        const char* name;
        qint64 localMinusServer;
        bool error;
    };
    // Local minus server time of 299999 ms is within bounds; exactly 300000 ms, five minutes,
    // counts as an error, in either sign.
    const Case cases[] = {
        {"equal", 0, false},
        {"4:59.999 ahead", 299999, false},
        {"4:59.999 behind", -299999, false},
        {"5:00 ahead", 300000, true},
        {"5:00 behind", -300000, true},
        {"50 days ahead", 50LL * 24 * 3600 * 1000, true},
        {"50 days behind", -50LL * 24 * 3600 * 1000, true},
    };
    // settingInitTimeValue sets the server side of the comparison; the fake wall clock sets the
    // local side.
    UtilTools::settingInitTimeValue(kServerMillis);
    for (const Case& c : cases) {
        clock.setWallMillis(kServerMillis + c.localMinusServer);
        EXPECT_EQ(UtilTools::checkTimeWucha(), c.error) << c.name;
    }
    // A difference beyond 64 bits still counts as an error.
    clock.setWallMillis(std::numeric_limits<qint64>::min());
    EXPECT_TRUE(UtilTools::checkTimeWucha());
}

TEST_F(ServerClockTest, UpdateLocalTimeStoresTimeStampWithoutTouchingClock)
{
    std::optional<QString> t;
    UtilTools::updateLocalTime([&](const QString& value) { t = value; });
    test::settle();
    gateway.answer(timeReply(kServerMillis));
    test::settle();
    EXPECT_EQ(t, QString::number(kServerMillis));
    EXPECT_EQ(SystemCacheTools::getUserDefaultInforByKey("time_stamp").toString(), QString::number(kServerMillis));
    // updateLocalTime stores time_stamp and calls back, but leaves ServerClock unsynchronised.
    EXPECT_FALSE(ServerClock::shared().isSynchronised());

    // Failures and untrustworthy replies neither call back nor store.
    t.reset();
    // Two requests are queued; one fails with a timeout and the other returns time 0.
    UtilTools::updateLocalTime([&](const QString& value) { t = value; });
    UtilTools::updateLocalTime([&](const QString& value) { t = value; });
    test::settle();
    gateway.fail(NetError::kTimedOut);
    gateway.answer(R"({"code":200,"data":{"time":0}})");
    test::settle();
    EXPECT_FALSE(t.has_value());
    EXPECT_EQ(SystemCacheTools::getUserDefaultInforByKey("time_stamp").toString(), QString::number(kServerMillis));
}

TEST_F(ServerClockTest, TimeStampExpiresSixtyWholeSecondsLater)
{
    // The stored stamp 1700000000999 truncates to the second 1700000000000. Expiry comes 60 s
    // later at 1700000060000, so 1700000059999 is not yet expired.
    SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("1700000000999"), "time_stamp");
    clock.setWallMillis(1700000059999);
    EXPECT_FALSE(UtilTools::timeIsExpire());
    clock.setWallMillis(1700000060000);
    EXPECT_TRUE(UtilTools::timeIsExpire());
}

TEST(ClockDates, ConvertsDatesAndMilliseconds)
{
    // dateFromLongLong drops the milliseconds, 999 here, while longLongFromDate keeps them.
    EXPECT_EQ(UtilTools::dateFromLongLong(1700000000999).toMSecsSinceEpoch(), 1700000000000);
    EXPECT_EQ(UtilTools::longLongFromDate(QDateTime::fromMSecsSinceEpoch(1700000000999)), 1700000000999);
    // The span is given in seconds: (3500 − 1000) ms = 2.5.
    EXPECT_DOUBLE_EQ(UtilTools::pleaseInsertStarTime(QDateTime::fromMSecsSinceEpoch(1000),
                                                     QDateTime::fromMSecsSinceEpoch(3500)),
                     2.5);

    const auto parsed = UtilTools::dateFromString("2024-03-05 07:08:09");
    ASSERT_TRUE(parsed.has_value());
    // The parsed value is in local time.
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime));
    // A date without a time, or month 13, gives no value.
    EXPECT_FALSE(UtilTools::dateFromString("2024-03-05").has_value());
    EXPECT_FALSE(UtilTools::dateFromString("2024-13-05 07:08:09").has_value());
}

}  // namespace
