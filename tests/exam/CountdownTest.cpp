#include "common/FakeGateway.h"
#include "common/VirtualTime.h"

#include "exam/SettingDjsViewController.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "widgets/ThreeStateButton.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kDay = 86400000;
constexpr qint64 kHour = 3600000;
constexpr qint64 kMinute = 60000;
constexpr qint64 kSecond = 1000;

class CountingDelegate final : public SettingDjsViewControllerDelegate {
public:
    void nextIntoInterviewPage2() override { ++entries; }
    int entries = 0;
};

class Countdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeploymentConfig config;
        config.gatewayBase = QStringLiteral("http://127.0.0.1:9/");
        config.signingSalt = QStringLiteral("salt");
        DeploymentConfig::setCurrent(config);
        NetRequestClass::setBackend(&gateway);
        ServerClock::shared().synchronise(1'700'000'000'000);
        alertsSeen = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_alertString"), [this](const Notification& n) { alerts << n.userInfo; });
        auto paper = std::make_shared<ExamBasePapersModel>();
        paper->paperId = QStringLiteral("2002");
        page.setPaperModel(paper);
        page.setDelegate(&delegate);
        page.setServerNow([this] { return kStart + time.scheduler.now().count(); });
    }
    void TearDown() override { NetRequestClass::setBackend(nullptr); }

    void reply(const QByteArray& body)
    {
        test::settle();
        ASSERT_TRUE(gateway.hasPending());
        gateway.answer(body);
        test::settle();
    }
    static QByteArray countdown(qint64 ms)
    {
        return QStringLiteral(R"({"code":200,"msg":"success","data":{"countdown":%1}})").arg(ms).toUtf8();
    }

    static constexpr qint64 kStart = 1'700'000'000'000;
    test::VirtualTime time;
    test::FakeGateway gateway;
    CountingDelegate delegate;
    SettingDjsViewController page;
    QList<QVariantMap> alerts;
    ObserverToken alertsSeen;
};

TEST_F(Countdown, SplitsTheRemainingTimeIntoTheFourBoxes)
{
    struct Row {
        qint64 ms;
        const char* day;  // nullptr: day box hidden
        const char* hour;
        const char* minute;
        const char* second;
    };
    const Row rows[] = {
        {kDay + kHour + kMinute + kSecond, "01", "01", "01", "01"},
        {kDay - 1, nullptr, "23", "59", "59"},
        {59'999, nullptr, "00", "00", "59"},
        {100 * kDay + 5 * kSecond, "100", "00", "00", "05"},
        {2 * kHour + 3 * kMinute, nullptr, "02", "03", "00"},
    };
    for (const Row& row : rows) {
        page.settingValueByTimeChazhi(row.ms);
        EXPECT_EQ(page.dayBoxShown(), row.day != nullptr) << row.ms;
        EXPECT_EQ(page.leftConstraint(), row.day ? -30 : -55) << row.ms;
        if (row.day) {
            EXPECT_EQ(page.dayText(), QString::fromLatin1(row.day)) << row.ms;
        }
        EXPECT_EQ(page.hourText(), QString::fromLatin1(row.hour)) << row.ms;
        EXPECT_EQ(page.minuteText(), QString::fromLatin1(row.minute)) << row.ms;
        EXPECT_EQ(page.secondText(), QString::fromLatin1(row.second)) << row.ms;
    }
}

TEST_F(Countdown, TicksOnTheServerClockAndEntersOnceWhenTimeIsUp)
{
    page.viewDidLoad();
    EXPECT_FALSE(page.nextBtn()->buttonEnabled()) << "next is closed until the box is ticked";
    test::settle();
    ASSERT_EQ(gateway.urls.size(), 1);
    EXPECT_TRUE(gateway.urls.front().contains(QStringLiteral("examinee/web/examinee/exam/countdown")));
    EXPECT_TRUE(gateway.urls.front().contains(QStringLiteral("paperId=2002")));
    EXPECT_TRUE(gateway.urls.front().contains(QStringLiteral("timeType=1")));
    reply(countdown(2 * kSecond + 500));
    EXPECT_TRUE(page.tickerRunning());

    time.scheduler.advance(800ms);
    EXPECT_EQ(page.secondText(), QStringLiteral("01"));
    // A second reply while counting moves the base; no second ticker.
    NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
    reply(countdown(2 * kSecond));
    time.scheduler.advance(2400ms);  // three ticks: 1.2, 0.4, then ≤ 0
    EXPECT_FALSE(page.tickerRunning());
    EXPECT_EQ(delegate.entries, 0) << "the exam page is told 0.3 s after the last tick";
    time.scheduler.advance(300ms);
    EXPECT_EQ(delegate.entries, 1);

    // Nothing reaches the exam page a second time: a late reply, a confirmation, next.
    NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
    page.nextClick();
    test::settle();
    while (gateway.hasPending())
        gateway.answer(countdown(0));
    time.scheduler.advance(10s);
    EXPECT_EQ(delegate.entries, 1);
}

TEST_F(Countdown, OverlappingZeroRepliesEnterOnce)
{
    page.viewDidLoad();
    NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
    test::settle();
    ASSERT_EQ(gateway.pendingCount(), 2);
    gateway.answer(countdown(0));
    gateway.answer(countdown(-5));
    EXPECT_EQ(delegate.entries, 0);
    time.scheduler.advance(300ms);
    EXPECT_EQ(delegate.entries, 1);
    EXPECT_FALSE(page.tickerRunning());
    time.scheduler.advance(5s);
    EXPECT_EQ(delegate.entries, 1);
}

TEST_F(Countdown, RepliesThatRefuse)
{
    struct Row {
        const char* body;
        const char* content;
        const char* num;
        bool asksAgainOnConfirm;
    };
    const Row rows[] = {
        {R"({"code":206,"msg":"x"})", "您已迟到无法参加考试，请联系工作人员处理后，重新登录", "2", false},
        {R"({"code":201,"msg":"x"})", "您已超过最大入场次数，请联系工作人员处理后，重新登录", "2", false},
        {R"({"code":500,"msg":"服务繁忙"})", "服务繁忙", "3", true},
    };
    for (const Row& row : rows) {
        SettingDjsViewController refused;
        refused.setDelegate(&delegate);
        alerts.clear();
        gateway.urls.clear();
        refused.viewDidLoad();
        reply(row.body);
        ASSERT_EQ(alerts.size(), 1) << row.body;
        EXPECT_EQ(alerts.front(), (QVariantMap{{"title", QStringLiteral("提示")},
                                               {"content", QString::fromUtf8(row.content)},
                                               {"imageName", QStringLiteral("tip_warn")},
                                               {"num", QString::fromLatin1(row.num)}}))
            << row.body;
        EXPECT_FALSE(refused.tickerRunning());
        time.scheduler.advance(60s);
        test::settle();
        EXPECT_EQ(gateway.urls.size(), 1) << row.body << ": the page waits";
        // Confirming an alert with num "3" posts "djs_dianji_ok"; the other alerts post nothing.
        if (row.asksAgainOnConfirm) {
            NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
            test::settle();
            EXPECT_EQ(gateway.urls.size(), 2) << row.body;
        }
        gateway.cancelAll();
    }
    EXPECT_EQ(delegate.entries, 0);
}

TEST_F(Countdown, TransportFailuresRetryWithAGrowingPause)
{
    page.viewDidLoad();
    test::settle();
    std::vector<qint64> gaps;
    qint64 last = time.scheduler.now().count();
    for (int attempt = 0; attempt < 7; ++attempt) {
        ASSERT_EQ(gateway.pendingCount(), 1);
        gateway.fail();
        test::settle();
        EXPECT_FALSE(gateway.hasPending()) << "no request at once";
        while (!gateway.hasPending()) {
            time.scheduler.advance(100ms);
            test::settle();
            ASSERT_LT(time.scheduler.now().count() - last, 60'000) << "the page keeps retrying";
        }
        gaps.push_back(time.scheduler.now().count() - last);
        last = time.scheduler.now().count();
    }
    EXPECT_EQ(gaps, (std::vector<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    reply(countdown(0));
    time.scheduler.advance(300ms);
    EXPECT_EQ(delegate.entries, 1);
}

TEST_F(Countdown, NextAsksAgainAndEntersOnlyOnAGoAhead)
{
    struct Row {
        const char* body;  // nullptr: the transport fails
        int entries;
        const char* content;  // nullptr: no alert
    };
    const Row rows[] = {
        {R"({"code":200,"msg":"success","data":{"countdown":50000}})", 1, nullptr},
        {R"({"code":206,"msg":"x"})", 0, "您已迟到无法参加考试，请联系工作人员处理后，重新登录"},
        {R"({"code":500,"msg":"服务繁忙"})", 0, "服务繁忙"},
        {nullptr, 0, nullptr},
    };
    for (const Row& row : rows) {
        CountingDelegate told;
        SettingDjsViewController next;
        next.setDelegate(&told);
        alerts.clear();
        next.nextClick();
        test::settle();
        ASSERT_EQ(gateway.pendingCount(), 1);
        if (row.body)
            gateway.answer(row.body);
        else
            gateway.fail();
        test::settle();
        EXPECT_EQ(told.entries, row.entries) << (row.body ? row.body : "failure");
        EXPECT_FALSE(next.tickerRunning());
        if (row.content) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.front().value("content").toString(), QString::fromUtf8(row.content));
            EXPECT_EQ(alerts.front().value("num").toString(), QStringLiteral("2")) << "next's alerts never ask again";
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
        time.scheduler.advance(60s);
        test::settle();
        EXPECT_FALSE(gateway.hasPending()) << "next does not retry";
    }
}

TEST_F(Countdown, TheAgreeBoxOpensNext)
{
    page.viewDidLoad();
    page.agreeCheckBtn()->setChecked(true);
    EXPECT_TRUE(page.nextBtn()->buttonEnabled());
    page.agreeCheckBtn()->setChecked(false);
    EXPECT_FALSE(page.nextBtn()->buttonEnabled());
}

}  // namespace
}  // namespace velmora
