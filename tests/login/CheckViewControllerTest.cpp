/*
 * Drives the environment-check page end to end against fakes. A fake gateway behind a signed
 * wrapper answers the server-time and forbidden-software requests in the order they go out. SetUp
 * installs fake clock, display, virtual-machine, disk, process, terminator and window probes as
 * the shared instances. Virtual time then steps the pass row by row in units of
 * CheckPass::kStepDelay. Each test opens a CheckViewController, answers its requests (time first,
 * then list), advances the scheduler, and checks row texts, buttons, the summary, terminations and
 * the alerts posted under "appdelegate_alertString".
 */
#include "login/CheckViewController.h"

#include "BuildInfo.h"
#include "common/FakeGateway.h"
#include "common/RecordingToaster.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "common/WidgetTesting.h"
#include "login/CheckView.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/clock/FakeSystemClock.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/processkill/FakeProcessTerminator.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"
#include "platform/windows/FakeWindowList.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace velmora;

namespace {

// Both the server time in kTimeReply and the fake wall clock's start, so the local time error is
// zero unless a test moves the clock.
constexpr qint64 kServerMillis = 1700000000000;
const QString kBase = QStringLiteral("https://gw.test/");
const QString kSalt = QStringLiteral("pepper");
const QByteArray kTimeReply = R"({"code":200,"data":{"time":1700000000000}})";
constexpr uint kUser = 1000;
constexpr quint64 kLowSpace = 525336575;  // one byte under the limit

// Counts the page's delegate callbacks, so a test can tell whether a click reached the delegate or
// was ignored.
class RecordingDelegate final : public CheckViewControllerDelegate {
public:
    void okClick() override { ++oks; }
    void exitedClick() override { ++exits; }
    int oks = 0;
    int exits = 0;
};

// The exact userInfo of the alert the page posts when it cannot get the server clock or list;
// tests compare the whole alert list against one copy, so a second alert fails too.
QVariantMap networkAlert()
{
    return {{"title", "提示"},
            {"content", "您的网络不佳，请检查您的网络，重新打开软件"},
            {"imageName", "tip_error"},
            {"num", "1"}};
}

// Row texts in listArray order, which the layout test shows is top to bottom.
QStringList rowTexts(const CheckViewController& page)
{
    QStringList texts;
    for (const CheckView* row : page.listArray())
        texts << row->text();
    return texts;
}

class CheckPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Each test gets a store file in its own temporary directory, so stored values do not
        // carry over between tests.
        SystemCacheTools::setStorePath(m_dir.filePath(QStringLiteral("store.ini")));
        clock.setWallMillis(kServerMillis);
        clock.setUptimeSeconds(500);
        // A desktop with its one monitor: nothing external.
        displays.displays = {{QStringLiteral("HDMI-1"), false}};
        // The terminator's own user is kUser, the same owner later given to each process through
        // addProcess.
        terminator.setIdentity(kUser, 4242);
        // The shared probes are set here, before openPage creates a page that reads them.
        platform::SystemClock::setShared(&clock);
        platform::DisplayList::setShared(&displays);
        platform::VirtualMachineProbe::setShared(&vm);
        platform::DiskSpace::setShared(&disk);
        platform::ProcessList::setShared(&processes);
        platform::ProcessTerminator::setShared(&terminator);
        platform::WindowList::setShared(&windows);
        // The signed wrapper uses kBase and kSalt; the first test rebuilds the list URL's sign
        // from the same salt.
        signedGateway.emplace(test::SignedGateway::config(kBase, kSalt), &gateway, std::nullopt);
        // Keeps each alert's userInfo; resetting the token in TearDown stops the recording.
        m_alertToken = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_alertString"), [this](const Notification& n) { alerts << n.userInfo; });
    }
    void TearDown() override
    {
        // The page goes first, then the alert observer, then the gateway wrapper.
        page.reset();
        m_alertToken.reset();
        signedGateway.reset();
    }

    void openPage()
    {
        page = std::make_unique<CheckViewController>();
        page->setDelegate(&delegate);
    }
    // Answers the oldest request once it has gone out.
    void answer(const QByteArray& body)
    {
        // The first settle lets the request leave before it is answered; the second lets the
        // reply's handling run.
        test::settle();
        ASSERT_TRUE(gateway.hasPending());
        gateway.answer(body);
        test::settle();
    }
    void fail()
    {
        test::settle();
        ASSERT_TRUE(gateway.hasPending());
        // Fails the oldest pending request with a transport error code instead of answering it.
        gateway.fail(-1004);
        test::settle();
    }
    // Opens the page and lets the pass get the server's list.
    void openWithList(const QByteArray& list)
    {
        openPage();
        // The time fetch goes out first; the list request follows only once the time is answered.
        answer(kTimeReply);
        answer(list);
    }
    // Each row takes two steps, to checking and then to its result, so five rows need ten
    // kStepDelay steps.
    void runAllRows() { time.scheduler.advance(CheckPass::kStepDelay * 2 * page->listArray().size()); }

    // Sends a press and then a release at (10,10) inside the button, then runs whatever the click
    // made due.
    void click(ThreeStateButton* button)
    {
        const QPointF inside(10, 10);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, inside, button->mapToGlobal(inside), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        }
        time.scheduler.runDue();
    }

    void saveScreenshot(const QString& name)
    {
        ASSERT_TRUE(page->grab().save(test::screenshotPath(name)));
    }

    test::VirtualTime time;
    test::RecordingToaster toaster;
    test::FakeGateway gateway;
    // Optional, so SetUp can build it from the fixture's gateway and TearDown can end it before
    // the fixture's members go.
    std::optional<test::SignedGateway> signedGateway;
    platform::FakeSystemClock clock;
    platform::FakeDisplayList displays;
    platform::FakeVirtualMachineProbe vm;
    platform::FakeDiskSpace disk;
    platform::FakeProcessList processes;
    platform::FakeProcessTerminator terminator;
    platform::FakeWindowList windows;
    RecordingDelegate delegate;
    QList<QVariantMap> alerts;
    std::unique_ptr<CheckViewController> page;

private:
    QTemporaryDir m_dir;
    ObserverToken m_alertToken;
};

TEST_F(CheckPage, CleanPassGoesRowByRowAndEnablesJoinAfterTheLast)
{
    ui::applyDefaultFont(*qApp);
    processes.setProcesses({{300, {QStringLiteral("bash")}}});
    openWithList(R"({"code":200,"data":[{"name":"TeamViewer","programName":"TeamViewer_Desk"}]})");

    const QString t = QString::number(kServerMillis);
    const QString version = QString::fromUtf8(build::kShortVersion);
    // The sign is the hex MD5 of salt, version, server time, client type and app type, in that
    // order; the time comes from the server, not the local clock.
    const QString sign = QString::fromLatin1(
        QCryptographicHash::hash((kSalt + version + t + "mac" + "velmora_mac").toUtf8(), QCryptographicHash::Md5).toHex());
    // Request 0 is the time fetch and request 1 is the list.
    ASSERT_EQ(gateway.urls.size(), 2);
    EXPECT_EQ(gateway.urls.at(1), kBase + "examinee/api/software/forbidden?v=" + version + "&t=" + t +
                                      "&clienttype=mac&apptype=velmora_mac&sign=" + sign);

    // Listed items come first, then the four local checks in a fixed order: external display,
    // virtual machine, disk space, local time.
    const QStringList willCheck{"即将检测是否运行TeamViewer", "即将检测是否运行外接显示设备", "即将检测程序是否运行在虚拟机中",
                                "即将检测剩余存储空间大小", "即将检测本地时间误差"};
    EXPECT_EQ(rowTexts(*page), willCheck);
    EXPECT_FALSE(page->joinedBtn()->buttonEnabled());

    // After one step, only row 0 is checking and row 1 still waits.
    time.scheduler.advance(CheckPass::kStepDelay);
    EXPECT_EQ(page->listArray().at(0)->text(), "正在检测是否运行TeamViewer");
    EXPECT_EQ(page->listArray().at(1)->text(), willCheck.at(1));
    time.scheduler.advance(CheckPass::kStepDelay);
    EXPECT_EQ(page->listArray().at(0)->text(), "未运行TeamViewer");

    // One row short of the end, join still waits and a click on it does nothing.
    time.scheduler.advance(CheckPass::kStepDelay * 2 * 3 + CheckPass::kStepDelay);
    EXPECT_EQ(page->listArray().at(4)->text(), "正在检测本地时间误差");
    EXPECT_FALSE(page->joinedBtn()->buttonEnabled());
    click(page->joinedBtn());
    EXPECT_EQ(delegate.oks, 0);

    time.scheduler.advance(CheckPass::kStepDelay);
    EXPECT_EQ(rowTexts(*page), (QStringList{"未运行TeamViewer", "未运行外接显示设备", "未运行在虚拟机中",
                                            "剩余存储空间大于500M", "本地时间误差正常"}));
    EXPECT_TRUE(page->joinedBtn()->buttonEnabled());
    EXPECT_TRUE(page->joinedBtn()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->closedBtn()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->summaryText().isEmpty());
    // Nothing stays scheduled once the last row ends.
    EXPECT_EQ(time.scheduler.pendingCount(), 0);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(page->levelText(), "Velmora考生客户端v" + version);
    saveScreenshot(QStringLiteral("check_page_clean.png"));

    // Each button forwards to its own delegate callback exactly once.
    click(page->joinedBtn());
    click(page->exitBtn());
    EXPECT_EQ(delegate.oks, 1);
    EXPECT_EQ(delegate.exits, 1);
}

TEST_F(CheckPage, FindingsShowSummaryAndCloseEndsThemThenCheckAgainIsClean)
{
    ui::applyDefaultFont(*qApp);
    // Process 501 matches an item without programName by its name; process 502 matches through its
    // second name, one of the ;;-separated programName entries.
    processes.setProcesses({{300, {QStringLiteral("bash")}},
                            {501, {QStringLiteral("TeamViewer")}},
                            {502, {QStringLiteral("wine"), QStringLiteral("WeChatApp")}}});
    for (const qint64 pid : {300, 501, 502})
        terminator.addProcess(pid, kUser);
    windows.setWindows({{0x200001, 300, QStringLiteral("bash")},
                        {0x400001, 501, QStringLiteral("TeamViewer")},
                        {0x600001, 502, QStringLiteral("WeChatApp")}});
    // One byte under the limit, so the disk row reports too little space.
    disk.setFreeBytes(kLowSpace);
    openWithList(R"({"code":200,"data":[{"name":"TeamViewer"},{"name":"微信","programName":"WeChat;;WeChatApp"}]})");
    runAllRows();

    EXPECT_EQ(rowTexts(*page), (QStringList{"已运行TeamViewer", "已运行微信", "未运行外接显示设备", "未运行在虚拟机中",
                                            "剩余存储空间小于500M", "本地时间误差正常"}));
    EXPECT_TRUE(page->isRunningPrco());
    // Two forbidden programs share one summary name, so the summary has just two entries.
    EXPECT_EQ(page->summaryText(), "系统检测到【考试禁用软件】/【存储空间不足】，请调整环境后重新进入");
    EXPECT_FALSE(page->joinedBtn()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->closedBtn()->isVisibleTo(page.get()));
    saveScreenshot(QStringLiteral("check_page_flagged.png"));

    click(page->closedBtn());
    // Close signals only the pids of found programs, in list order; process 300 is left alone.
    EXPECT_EQ(terminator.sent(), (QList<platform::FakeProcessTerminator::Sent>{{501, SIGTERM}, {502, SIGTERM}}));
    // The new pass starts at once: the old rows and summary are gone, join is back (still waiting).
    EXPECT_TRUE(page->listArray().isEmpty());
    EXPECT_TRUE(page->summaryText().isEmpty());
    EXPECT_TRUE(page->joinedBtn()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->closedBtn()->isVisibleTo(page.get()));

    processes.setProcesses({{300, {QStringLiteral("bash")}}});
    windows.setWindows({{0x200001, 300, QStringLiteral("bash")}});
    // Free space equal to the limit passes, so only space below it is a finding.
    disk.setFreeBytes(525336576);  // exactly the limit is enough
    // Only a list reply is given here; the server clock from the first pass is reused.
    answer(R"({"code":200,"data":[{"name":"TeamViewer"},{"name":"微信","programName":"WeChat;;WeChatApp"}]})");
    runAllRows();
    EXPECT_FALSE(page->isRunningPrco());
    EXPECT_TRUE(page->errorArray().isEmpty());
    EXPECT_TRUE(page->summaryText().isEmpty());
    EXPECT_TRUE(page->joinedBtn()->buttonEnabled());
    EXPECT_TRUE(page->joinedBtn()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->closedBtn()->isVisibleTo(page.get()));
    EXPECT_TRUE(alerts.isEmpty());
}

// A listed name is the server's text: a tag in it is shown as written, never loaded or rendered.
TEST_F(CheckPage, ListedNamesShowAsWrittenNeverAsMarkup)
{
    // The process name matches the first item's programName; the second item has none and nothing
    // named after it runs.
    processes.setProcesses({{501, {QStringLiteral("tv")}}});
    openWithList(R"({"code":200,"data":[{"name":"<img src=\"file:///usr/share/pixmaps/x.png\">","programName":"tv"},)"
                 R"({"name":"<b>Remote</b>"}]})");
    const QStringList written{"<img src=\"file:///usr/share/pixmaps/x.png\">", "<b>Remote</b>"};
    // Each row's text must be its fixed prefix plus the name exactly as written, and no label in
    // the row may be read as rich text.
    const auto checkRows = [&](const QStringList& prefixes) {
        for (int k = 0; k < written.size(); ++k) {
            const CheckView* row = page->listArray().at(k);
            EXPECT_EQ(row->text(), prefixes.at(k) + written.at(k));
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                EXPECT_FALSE(test::readsAsMarkup(*label)) << label->text().toStdString();
            }
        }
    };
    checkRows({"即将检测是否运行", "即将检测是否运行"});
    time.scheduler.advance(CheckPass::kStepDelay);
    checkRows({"正在检测是否运行", "即将检测是否运行"});
    runAllRows();
    checkRows({"已运行", "未运行"});
    ASSERT_FALSE(page->summaryText().isEmpty());
    // Covers every label on the page, the summary included.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        EXPECT_FALSE(test::readsAsMarkup(*label)) << label->text().toStdString();
    }
}

TEST_F(CheckPage, LocalProbesNameTheirOwnFindings)
{
    vm.setSignals({{QStringLiteral("VMware, Inc.")}, false});
    // Two displays, one flagged, which gives the external-display finding.
    displays.displays = {{QStringLiteral("eDP-1"), true}, {QStringLiteral("HDMI-1"), false}};
    openWithList(R"({"code":200,"data":[]})");
    // Moved after the server time was fetched, so the checks see the clock 300000 ms behind the
    // server.
    clock.setWallMillis(kServerMillis - 300000);  // five minutes off
    runAllRows();
    // Findings keep row order; disk space is fine here, so it is absent.
    EXPECT_EQ(page->errorArray(), (QStringList{"外接显示设备", "虚拟机", "本地时间误差较大"}));
    EXPECT_EQ(page->summaryText(), "系统检测到【外接显示设备】/【虚拟机】/【本地时间误差较大】，请调整环境后重新进入");
}

TEST_F(CheckPage, RowsAreListedTopDownAndTheListGrowsPastSixItems)
{
    struct Case {
        const char* list;
        int rows;
        int documentHeight;
    };
    // No data leaves only the four local rows. The document stays 210 high up to six rows. At
    // seven rows it grows to 18 per row plus 12 per gap, counting the gaps above and below: 126 +
    // 96 = 222.
    const Case cases[] = {
        {R"({"code":200})", 4, 210},
        {R"({"code":200,"data":[{"name":"a"},{"name":"b"}]})", 6, 210},
        {R"({"code":200,"data":[{"name":"a"},{"name":"b"},{"name":"c"}]})", 7, 18 * 7 + 12 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Resetting the server clock makes every open fetch the time again, so openWithList's two
        // answers fit each case.
        ServerClock::shared().reset();
        openWithList(c.list);
        ASSERT_EQ(page->listArray().size(), c.rows);
        const int width = page->scrollView()->width();
        EXPECT_EQ(page->scrollView()->widget()->size(), QSize(width, c.documentHeight));
        for (int k = 1; k <= c.rows; ++k)
            EXPECT_EQ(page->listArray().at(k - 1)->geometry(), QRect(55, 30 * k - 18, width - 65, 18));
        EXPECT_EQ(page->listArray().constLast()->text(), "即将检测本地时间误差");
    }
}

// No usable server clock or list: the network alert that quits the client, and no rows.
TEST_F(CheckPage, NetworkTroubleRaisesTheQuittingAlert)
{
    // The first three steps stop at the time fetch, after one request; the last three stop at the
    // list, after two.
    enum class Step { FailTime, BadTime, TimeKept, ListCode500, ListNotJson, FailList };
    struct Case {
        const char* what;
        Step step;
        int requests;
    };
    const Case cases[] = {
        {"time fetch fails", Step::FailTime, 1},
        {"time reply without a time", Step::BadTime, 1},
        {"time reply kept by the gateway (10408)", Step::TimeKept, 1},
        {"list code 500", Step::ListCode500, 2},
        {"list not JSON", Step::ListNotJson, 2},
        {"list transport failure", Step::FailList, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clock, URLs and alerts are reset so each case counts only its own requests and alerts.
        ServerClock::shared().reset();
        gateway.urls.clear();
        alerts.clear();
        openPage();
        switch (c.step) {
        case Step::FailTime:
            fail();
            break;
        case Step::BadTime:
            answer(R"({"code":500})");
            break;
        // Unlike a 10408 list reply in the next test, this one raises the alert with no scheduler
        // advance.
        case Step::TimeKept:
            answer(R"({"code":10408,"msg":"登录已失效"})");
            break;
        case Step::ListCode500:
            answer(kTimeReply);
            answer(R"({"code":500,"data":[]})");
            break;
        case Step::ListNotJson:
            answer(kTimeReply);
            answer("<html>");
            break;
        case Step::FailList:
            answer(kTimeReply);
            fail();
            break;
        }
        test::settle();
        EXPECT_EQ(gateway.urls.size(), c.requests);
        EXPECT_FALSE(gateway.hasPending());
        // Exactly one alert per case, and it matches the network alert.
        EXPECT_EQ(alerts, QList<QVariantMap>{networkAlert()});
        EXPECT_TRUE(page->listArray().isEmpty());
        EXPECT_FALSE(page->joinedBtn()->buttonEnabled());
    }
}

// The gateway keeps an ended session's replies to itself and fails nothing: a pass that hears
// nothing gives up at its deadline with the network alert, like a failed fetch.
TEST_F(CheckPage, UnansweredFetchesEndInTheNetworkAlertAtTheDeadline)
{
    enum class Step { ListKept, NothingAnswered };
    const struct {
        const char* what;
        Step step;
        int requests;
    } cases[] = {
        {"list answered 10408", Step::ListKept, 2},
        {"no answer at all", Step::NothingAnswered, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerClock::shared().reset();
        // Drops any request a previous case left unanswered, so hasPending reflects only this
        // case.
        gateway.cancelAll();
        gateway.urls.clear();
        alerts.clear();
        openPage();
        switch (c.step) {
        case Step::ListKept:
            answer(kTimeReply);
            answer(R"({"code":10408,"msg":"登录已失效"})");
            break;
        case Step::NothingAnswered:
            test::settle();
            break;
        }
        EXPECT_EQ(gateway.urls.size(), c.requests);

        // One millisecond before answerLimit nothing is posted; the alert comes exactly at the
        // limit.
        time.scheduler.advance(CheckPass::answerLimit() - std::chrono::milliseconds(1));
        EXPECT_TRUE(alerts.isEmpty());
        time.scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(alerts, QList<QVariantMap>{networkAlert()});
        EXPECT_TRUE(page->listArray().isEmpty());
        EXPECT_FALSE(page->joinedBtn()->buttonEnabled());

        // An answer after the deadline belongs to no pass.
        if (gateway.hasPending()) {
            answer(c.step == Step::NothingAnswered ? kTimeReply : QByteArray(R"({"code":200,"data":[]})"));
            test::settle();
            EXPECT_EQ(gateway.urls.size(), c.requests);
            EXPECT_TRUE(page->listArray().isEmpty());
        }
        // A minute later there is still only one alert, so the deadline fires once per pass.
        time.scheduler.advance(std::chrono::minutes(1));
        EXPECT_EQ(alerts.size(), 1);
    }
}

// Row 0 is checking when the page is destroyed; its pending step is dropped, so the process list
// is never read and nothing stays scheduled.
TEST_F(CheckPage, PageClosedMidPassStopsQuietly)
{
    openWithList(R"({"code":200,"data":[{"name":"TeamViewer"}]})");
    time.scheduler.advance(CheckPass::kStepDelay);
    page.reset();
    time.scheduler.advance(std::chrono::seconds(10));
    EXPECT_EQ(time.scheduler.pendingCount(), 0);
    EXPECT_EQ(processes.reads(), 0);
}

}  // namespace
