/*
 * Drives CountdownFlow and the SettingDjsViewController page on virtual time against a fake
 * gateway. Each test starts the flow or page, lets queued work run with test::settle, answers the
 * pending countdown request with a canned body or a transport failure, and advances the scheduler
 * to watch ticks, alerts, retries and entries. The fixture ties the flow's server clock to the
 * virtual scheduler, so remaining time moves only when a test advances it, and it records every
 * alert posted under appdelegate_alertString. The traced numbers below rely on a 0.8 s tick and a
 * 0.3 s pause between the end of the count and the entry.
 */
#include "common/FakeGateway.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "common/WidgetTesting.h"

#include "exam/CountdownFlow.h"
#include "exam/SettingDjsViewController.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "widgets/ThreeStateButton.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Millisecond units used to build countdown values and expected box texts, e.g. kDay - 1 must show
// 23:59:59 without a day box.
constexpr qint64 kDay = 86400000;
constexpr qint64 kHour = 3600000;
constexpr qint64 kMinute = 60000;
constexpr qint64 kSecond = 1000;

// Stands in for the exam page's delegate and counts how often the page hands over to it, so a
// double entry shows as entries == 2.
class CountingDelegate final : public SettingDjsViewControllerDelegate {
public:
    void nextIntoInterviewPage2() override { ++entries; }
    int entries = 0;
};

// The countdown's flow, without a screen; entries counted as the exam page would see them.
class Countdown : public ::testing::Test {
protected:
    // The signed gateway routes requests into the fake gateway at server time kStart, and the
    // alert observer must exist before any flow runs, because refusals are posted once and not
    // repeated.
    void SetUp() override
    {
        signedGateway.emplace(test::SignedGateway::config(QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("salt")),
                              &gateway, kStart);
        alertsSeen = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_alertString"), [this](const Notification& n) { alerts << n.userInfo; });
        // Only prepared, not started: tests that need the fixture's flow call start themselves,
        // and the others build their own flows so they never share pending requests.
        prepare(flow, entries);
    }
    // Ends the signed gateway while flow is still alive, since flow is declared after it and would
    // otherwise be destroyed first.
    void TearDown() override { signedGateway.reset(); }

    // Every flow under test is set up alike: the same paper, a server clock of kStart plus virtual
    // time, and a counter bumped on each entered signal.
    void prepare(CountdownFlow& f, int& counter)
    {
        f.setPaperId(QStringLiteral("2002"));
        // Server time advances only with the virtual scheduler, so 800 ms of advance removes
        // exactly 800 ms from the countdown.
        f.setServerNow([this] { return kStart + time.scheduler.now().count(); });
        QObject::connect(&f, &CountdownFlow::entered, [&counter] { ++counter; });
    }

    // Settling first lets the flow send its queued request; the answer is then delivered and its
    // effects (ticker, alerts, entry timer) run before the test checks them.
    void reply(const QByteArray& body)
    {
        test::settle();
        ASSERT_TRUE(gateway.hasPending());
        gateway.answer(body);
        test::settle();
    }
    // A successful countdown reply, e.g. countdown(2500) gives data.countdown 2500.
    static QByteArray countdown(qint64 ms)
    {
        return QStringLiteral(R"({"code":200,"msg":"success","data":{"countdown":%1}})").arg(ms).toUtf8();
    }

    // Server time at virtual zero; prepare adds the scheduler's elapsed milliseconds to it.
    static constexpr qint64 kStart = 1'700'000'000'000;
    test::VirtualTime time;
    test::FakeGateway gateway;
    // Optional so TearDown can end it at a chosen point.
    std::optional<test::SignedGateway> signedGateway;
    CountdownFlow flow;
    int entries = 0;
    // Each remainingChanged value, in order; filled only where a test connects to it.
    std::vector<qint64> shown;
    // The userInfo of each alert notification, compared whole against title, content, imageName
    // and num.
    QList<QVariantMap> alerts;
    ObserverToken alertsSeen;
};

// A 2500 ms reply shows 1700 after the first 800 ms tick; a second reply of 2000 resets the base,
// so the next ticks show 1200 and 400, and the tick at -400 stops the ticker without showing
// anything.
TEST_F(Countdown, TicksOnTheServerClockAndEntersOnceWhenTimeIsUp)
{
    QObject::connect(&flow, &CountdownFlow::remainingChanged, [this](qint64 ms) { shown.push_back(ms); });
    // The first request must carry the paper set in prepare and timeType=1.
    flow.start();
    test::settle();
    ASSERT_EQ(gateway.urls.size(), 1);
    EXPECT_TRUE(gateway.urls.front().contains(QStringLiteral("examinee/web/examinee/exam/countdown")));
    EXPECT_TRUE(gateway.urls.front().contains(QStringLiteral("paperId=2002")));
    EXPECT_TRUE(gateway.urls.front().contains(QStringLiteral("timeType=1")));
    reply(countdown(2 * kSecond + 500));
    EXPECT_TRUE(flow.tickerRunning());

    // One tick: 2500 - 800 = 1700.
    time.scheduler.advance(800ms);
    EXPECT_EQ(shown, std::vector<qint64>{1700});
    // A second reply while counting moves the base; no second ticker.
    NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
    // The confirmation asks again, and the answer replaces the remaining time while the same
    // ticker keeps running.
    reply(countdown(2 * kSecond));
    time.scheduler.advance(2400ms);  // three ticks: 1.2, 0.4, then ≤ 0
    EXPECT_EQ(shown, (std::vector<qint64>{1700, 1200, 400}));
    // The tick that reaches zero or below stops the ticker and starts the entry delay.
    EXPECT_FALSE(flow.tickerRunning());
    EXPECT_EQ(entries, 0) << "the exam page is told 0.3 s after the last tick";
    time.scheduler.advance(300ms);
    EXPECT_EQ(entries, 1);
}

// However the countdown ends (a zero reply, the last tick, the next button's go-ahead), the exam page
// is told once, whatever comes after: a reply to a request sent before the entry, a confirmation,
// more time.
TEST_F(Countdown, EntersOnceOnEveryPath)
{
    using Send = void (CountdownFlow::*)();
    // One way the countdown can end: the request that ends it, the countdown in its answer, and
    // how long after that answer the entry comes.
    struct Way {
        const char* what;
        Send send;
        qint64 countdownMs;
        Duration until;  // from the answer to the entry
    };
    // Zero enters after the 300 ms delay; 1000 ms ticks at 800 (200 left) and at 1600 (-600), then
    // waits 300 ms, 1900 ms in all; a go-ahead from next enters at once.
    const Way ways[] = {
        {"zero reply", &CountdownFlow::loadData, 0, 300ms},
        {"last tick", &CountdownFlow::loadData, kSecond, 1600ms + 300ms},
        {"next button", &CountdownFlow::nextClick, 50 * kSecond, 0ms},
    };
    // Something that arrives after the entry: a second request's answer with the given countdown.
    struct Late {
        const char* what;
        Send send;
        qint64 countdownMs;
    };
    // Both senders are covered, with a countdown that is running and one that is over, to show
    // none of them enters twice or restarts the ticker.
    const Late lates[] = {
        {"next go-ahead", &CountdownFlow::nextClick, 50 * kSecond},
        {"next go-ahead at zero", &CountdownFlow::nextClick, 0},
        {"zero countdown", &CountdownFlow::loadData, 0},
        {"running countdown", &CountdownFlow::loadData, 5 * kSecond},
    };
    for (const Way& way : ways) {
        for (const Late& late : lates) {
            SCOPED_TRACE(std::string(way.what) + " then " + late.what);
            // A fresh flow per pair, so an entry from an earlier pair cannot count here.
            CountdownFlow waiting;
            int told = 0;
            prepare(waiting, told);
            waiting.start();
            test::settle();
            // Drops the request start sent, so the two pending requests are the way's and the late
            // one's.
            gateway.cancelAll();
            (waiting.*way.send)();
            (waiting.*late.send)();
            test::settle();
            // Both requests go out before either is answered, so the late answer belongs to a
            // request sent before the entry.
            ASSERT_EQ(gateway.pendingCount(), 2);

            // The first answer is paired with the way's send and the second with the late one's,
            // as the row names read.
            gateway.answer(countdown(way.countdownMs));
            test::settle();
            time.scheduler.advance(way.until);
            ASSERT_EQ(told, 1);
            EXPECT_FALSE(waiting.tickerRunning());

            // After the entry, neither this answer, a confirmation nor ten more seconds may send a
            // request, tick or enter again.
            gateway.answer(countdown(late.countdownMs));
            test::settle();
            NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
            test::settle();
            EXPECT_FALSE(gateway.hasPending()) << "nothing is asked after the entry";
            time.scheduler.advance(10s);
            EXPECT_EQ(told, 1);
            EXPECT_FALSE(waiting.tickerRunning());
        }
    }
}

// Codes 206 and 201 alert with fixed texts and num "2" and wait for good; any other failure code
// alerts with the server's msg and num "3", and a confirmation of that asks again.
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
        CountdownFlow refused;
        int told = 0;
        prepare(refused, told);
        alerts.clear();
        gateway.urls.clear();
        refused.start();
        // The first and only answer to this row's start.
        reply(row.body);
        ASSERT_EQ(alerts.size(), 1) << row.body;
        EXPECT_EQ(alerts.front(), (QVariantMap{{"title", QStringLiteral("提示")},
                                               {"content", QString::fromUtf8(row.content)},
                                               {"imageName", QStringLiteral("tip_warn")},
                                               {"num", QString::fromLatin1(row.num)}}))
            << row.body;
        EXPECT_FALSE(refused.tickerRunning());
        // A minute later the count of sent URLs is still one, so a refusal is not retried on a
        // timer.
        time.scheduler.advance(60s);
        test::settle();
        EXPECT_EQ(gateway.urls.size(), 1) << row.body << ": the flow waits";
        // Confirming an alert with num "3" posts "djs_dianji_ok"; the other alerts post nothing.
        if (row.asksAgainOnConfirm) {
            NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
            test::settle();
            EXPECT_EQ(gateway.urls.size(), 2) << row.body;
        }
        // Clears the request the confirmation sent, so the next row starts with nothing pending.
        gateway.cancelAll();
        EXPECT_EQ(told, 0);
    }
}

// Each transport failure waits before asking again, doubling the pause from 1 s and capping it at
// 30 s; a reply of zero then still enters.
TEST_F(Countdown, TransportFailuresRetryWithAGrowingPause)
{
    flow.start();
    test::settle();
    std::vector<qint64> gaps;
    qint64 last = time.scheduler.now().count();
    // Seven failures are enough to reach the cap and show it holds: 1, 2, 4, 8, 16, 30, 30 s.
    for (int attempt = 0; attempt < 7; ++attempt) {
        ASSERT_EQ(gateway.pendingCount(), 1);
        gateway.fail();
        test::settle();
        EXPECT_FALSE(gateway.hasPending()) << "no request at once";
        // Polls in 100 ms steps, so the measured gap is the pause rounded up to 100 ms; every
        // expected pause is a multiple of it, so the gaps come out exact.
        while (!gateway.hasPending()) {
            time.scheduler.advance(100ms);
            test::settle();
            // Stops the loop if no retry ever comes.
            ASSERT_LT(time.scheduler.now().count() - last, 60'000) << "the flow keeps retrying";
        }
        gaps.push_back(time.scheduler.now().count() - last);
        last = time.scheduler.now().count();
    }
    EXPECT_EQ(gaps, (std::vector<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    reply(countdown(0));
    time.scheduler.advance(300ms);
    EXPECT_EQ(entries, 1);
}

// nextClick asks once: a countdown reply lets it enter at once without ticking, a refusal alerts
// with num "2" even for code 500, and a failure does nothing; none of them is retried.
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
        CountdownFlow next;
        int told = 0;
        prepare(next, told);
        alerts.clear();
        // Sent without start, so the only pending request is next's.
        next.nextClick();
        test::settle();
        ASSERT_EQ(gateway.pendingCount(), 1);
        if (row.body)
            gateway.answer(row.body);
        else
            gateway.fail();
        test::settle();
        EXPECT_EQ(told, row.entries) << (row.body ? row.body : "failure");
        EXPECT_FALSE(next.tickerRunning());
        if (row.content) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.front().value("content").toString(), QString::fromUtf8(row.content));
            // Unlike start's code 500 alert with num "3", next's alerts never post the
            // confirmation that asks again.
            EXPECT_EQ(alerts.front().value("num").toString(), QStringLiteral("2")) << "next's alerts never ask again";
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
        time.scheduler.advance(60s);
        test::settle();
        EXPECT_FALSE(gateway.hasPending()) << "next does not retry";
    }
}

// The countdown is read as any integer of a reply is (blanks before the digits skipped, a fraction
// dropped). A value that still holds no integer, or one longer than any exam waits (2^63 and past
// it included), is a broken reply asked again after a pause; only a countdown that is over, or a
// reply without one, enters.
TEST_F(Countdown, OnlyAnEndedOrMissingCountdownEnters)
{
    // What a row expects after one tick: a running count, a retry after a pause, or an entry.
    enum class Then { CountsDown, AsksAgain, Enters };
    struct Row {
        QByteArray data;  // the reply's data; empty: a reply without data
        Then then;
        qint64 firstShown = 0;  // what the first tick shows while counting down
    };
    // Wraps a raw JSON value as the data object's countdown, e.g. "5000.5" gives
    // {"countdown":5000.5}.
    const auto withCountdown = [](const QByteArray& value) { return R"({"countdown":)" + value + "}"; };
    // 5000.5 drops its fraction and shows 5000 - 800 = 4200 at the first tick; padded or
    // fractional strings parse the same way; kLongestCountdownMs is the last value accepted and
    // one more day is refused; 0.9 becomes 0 and enters; null, a data object without countdown and
    // a reply without data all enter.
    const Row rows[] = {
        {withCountdown("5000.5"), Then::CountsDown, 4200},
        {withCountdown("86400000.5"), Then::CountsDown, kDay - 800},
        {withCountdown(R"(" 86400000")"), Then::CountsDown, kDay - 800},
        {withCountdown(R"("86400000.0")"), Then::CountsDown, kDay - 800},
        {withCountdown(QByteArray::number(CountdownFlow::kLongestCountdownMs)), Then::CountsDown,
         CountdownFlow::kLongestCountdownMs - 800},
        {withCountdown("9.3e18"), Then::AsksAgain},
        {withCountdown("1e19"), Then::AsksAgain},
        {withCountdown("1e300"), Then::AsksAgain},
        {withCountdown(R"("99999999999999999999")"), Then::AsksAgain},
        {withCountdown(R"("-99999999999999999999")"), Then::AsksAgain},
        {withCountdown("-1e19"), Then::AsksAgain},
        {withCountdown("9223372036854775807"), Then::AsksAgain},
        {withCountdown(QByteArray::number(qint64(1) << 62)), Then::AsksAgain},
        {withCountdown(QByteArray::number(CountdownFlow::kLongestCountdownMs + kDay)), Then::AsksAgain},
        {withCountdown(R"("soon")"), Then::AsksAgain},
        {withCountdown(R"("")"), Then::AsksAgain},
        {withCountdown("true"), Then::AsksAgain},
        {withCountdown("[5000]"), Then::AsksAgain},
        {withCountdown("{}"), Then::AsksAgain},
        {withCountdown("0"), Then::Enters},
        {withCountdown("-5"), Then::Enters},
        {withCountdown(R"(" -5")"), Then::Enters},
        {withCountdown("0.9"), Then::Enters},
        {withCountdown("null"), Then::Enters},
        {"{}", Then::Enters},
        {{}, Then::Enters},
    };
    // Each row gets its own flow and clears its alerts, so rows do not see each other's requests
    // or alerts.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data.isEmpty() ? std::string("no data") : row.data.toStdString());
        CountdownFlow waiting;
        int told = 0;
        prepare(waiting, told);
        std::vector<qint64> ticks;
        QObject::connect(&waiting, &CountdownFlow::remainingChanged, [&ticks](qint64 ms) { ticks.push_back(ms); });
        alerts.clear();
        waiting.start();
        // An empty row sends a success reply with no data member at all.
        reply(row.data.isEmpty() ? QByteArray(R"({"code":200,"msg":"success"})")
                                 : R"({"code":200,"msg":"success","data":)" + row.data + "}");
        // One tick is more than the 0.3 s entry delay, so entries, first ticks and the lack of an
        // immediate retry can all be checked at this point.
        time.scheduler.advance(CountdownFlow::kTick);
        test::settle();
        // No row alerts: a broken countdown is retried quietly, not shown to the examinee.
        EXPECT_TRUE(alerts.isEmpty());
        switch (row.then) {
        case Then::CountsDown:
            EXPECT_EQ(ticks, std::vector<qint64>{row.firstShown});
            EXPECT_TRUE(waiting.tickerRunning());
            EXPECT_EQ(told, 0);
            break;
        case Then::AsksAgain:
            EXPECT_EQ(told, 0);
            EXPECT_FALSE(waiting.tickerRunning());
            EXPECT_FALSE(gateway.hasPending()) << "not at once";
            // The first retry pause, the same one a transport failure waits.
            time.scheduler.advance(RetryDelay::kFirst);
            test::settle();
            EXPECT_TRUE(gateway.hasPending()) << "asked again after a pause";
            if (!gateway.hasPending())
                break;
            // A sane answer then counts down.
            reply(countdown(2 * kSecond));
            EXPECT_TRUE(waiting.tickerRunning());
            // 2000 ms ends on the third tick at 2400 ms, and the entry follows kEntryDelay later.
            time.scheduler.advance(2400ms + CountdownFlow::kEntryDelay);
            EXPECT_EQ(told, 1);
            break;
        case Then::Enters:
            EXPECT_EQ(told, 1) << "0.3 s after the reply";
            EXPECT_FALSE(waiting.tickerRunning());
            break;
        }
        // Drops any leftover request, such as a retry, before the next row.
        gateway.cancelAll();
    }
}

// The page: what it shows of the flow, and whom it tells.
class CountdownPage : public Countdown {
protected:
    // The page gets the same paper and server clock as the fixture's flow, and reports entries to
    // delegate.
    void SetUp() override
    {
        Countdown::SetUp();
        auto paper = std::make_shared<ExamBasePapersModel>();
        paper->paperId = QStringLiteral("2002");
        page.setPaperModel(paper);
        page.setDelegate(&delegate);
        page.setServerNow([this] { return kStart + time.scheduler.now().count(); });
    }
    CountingDelegate delegate;
    SettingDjsViewController page;
};

// The remaining time is cut into days, hours, minutes and seconds with the milliseconds dropped;
// the day box shows only from one full day up, is not limited to two digits, and moves the left
// constraint from -55 to -30.
TEST_F(CountdownPage, SplitsTheRemainingTimeIntoTheFourBoxes)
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

// Waiting for the paper needs no agree box and no buttons: only the count shows, also at 00:00:00
// while the exam page is on its way.
TEST_F(CountdownPage, OnlyTheCountIsShownAndTheExamPageIsToldOnce)
{
    // A real size and show are needed for isVisible and for the screenshot.
    page.resize(800, 600);
    page.show();
    page.viewDidLoad();
    // 1 day, 1 hour and 1.5 s; after one tick 700 ms of the last second remain, so the day box is
    // still shown and the hour reads 01.
    reply(countdown(kDay + kHour + 1500));
    time.scheduler.advance(800ms);
    EXPECT_TRUE(page.dayBoxShown());
    EXPECT_EQ(page.hourText(), QStringLiteral("01"));
    const QWidget* controls[] = {page.agreeCheckBtn(), page.lastBtn(), page.nextBtn()};
    for (const QWidget* control : controls)
        EXPECT_FALSE(control->isVisible()) << control->metaObject()->className();
    EXPECT_TRUE(page.grab().toImage().save(test::screenshotPath(QStringLiteral("countdown_page.png"))));

    // The confirmation makes the page ask again, and a zero reply ends the count.
    NotificationCenter::defaultCenter().post(QStringLiteral("djs_dianji_ok"));
    reply(countdown(0));
    // The delegate hears of the entry only after the 0.3 s delay.
    EXPECT_EQ(delegate.entries, 0);
    time.scheduler.advance(300ms);
    EXPECT_EQ(delegate.entries, 1);
    EXPECT_TRUE(page.entered());
    for (const QWidget* control : controls)
        EXPECT_FALSE(control->isVisible()) << control->metaObject()->className();
}

TEST_F(CountdownPage, TheAgreeBoxOpensNext)
{
    page.viewDidLoad();
    // The next button follows the agree box both ways.
    EXPECT_FALSE(page.nextBtn()->buttonEnabled()) << "next is closed until the box is ticked";
    page.agreeCheckBtn()->setChecked(true);
    EXPECT_TRUE(page.nextBtn()->buttonEnabled());
    page.agreeCheckBtn()->setChecked(false);
    EXPECT_FALSE(page.nextBtn()->buttonEnabled());
}

}  // namespace
}  // namespace velmora
