/*
 * Tests for the exam window controller, driven by a virtual clock and recording fakes. The fakes
 * are a host, a room and captures factory, a web view and its factory, plus a fake display-sleep
 * service. They cover the table that picks the exit sheet, what closing the window or pressing the
 * header close control does, holding the display awake, the outcome of each sheet answer by its
 * num, when page features start, how the web view is made and reused, the bridge and channel
 * commands, and that server texts show as plain text. The `ExamWindow` fixture gives each test an
 * isolated store, a signed gateway over a fake one, and observers that log two notifications into
 * `posted`. Its `open` helper builds a fresh controller, shows the window and, by default,
 * advances the clock past `kSetUpDelay` so the set-up work runs.
 */
#include "common/FakeGateway.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"

#include "exam/ExamHost.h"
#include "exam/ExitSheets.h"
#include "exam/InterviewMainWindowController.h"
#include "exam/InterviewViewController.h"
#include "login/LoginFaceCheckViewController.h"
#include "network/gateway/NetRequestClass.h"
#include "network/messaging/ChannelCommand.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/PopWindowController2.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/WidgetTesting.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Records the controller's calls to the host: the window it is given, keep-live starts and stops
// in order, the relaunch flag and how many times it terminated. Tests reset it with `host =
// RecordingHost{}`, which keeps the address the controller holds, so later calls still land here.
class RecordingHost final : public ExamHost {
public:
    void setWindow(QWidget* w) override { window = w; }
    void setKeepLive() override { events << QStringLiteral("keepLive"); }
    void stopKeepLive() override { events << QStringLiteral("stopKeepLive"); }
    void setToRelaunch(bool relaunch) override { this->relaunch = relaunch; }
    void terminate() override { ++terminations; }
    QWidget* window = nullptr;
    QStringList events;
    bool relaunch = false;
    int terminations = 0;
};

// Features that write down when the page starts them, on the virtual clock.
class RecordingFeatures final : public ExamFeatureFactory {
public:
    // Holds only a reference to the scheduler. The fixture declares `time` before `features`, so
    // the scheduler is built first and outlives this object.
    explicit RecordingFeatures(const VirtualScheduler& clock) : m_clock(clock) {}
    // Checks that the page and side area are set, then returns a room tied to this factory, so
    // every room call ends up in `calls`.
    std::unique_ptr<ExamRoom> createRoom(const ExamPageContext& context) override
    {
        EXPECT_NE(context.page, nullptr);
        EXPECT_NE(context.sideArea, nullptr);
        return std::make_unique<Room>(*this);
    }
    std::unique_ptr<ProctoringCaptures> createCaptures(const ExamPageContext&) override
    {
        return std::make_unique<Captures>(*this);
    }
    // Each entry is the call name, '@' and the scheduler's current count, e.g. "initTrtc@300". The
    // tests read that count as milliseconds from the window's load.
    void note(const char* what) { calls << QStringLiteral("%1@%2").arg(QLatin1String(what)).arg(m_clock.now().count()); }

    QStringList calls;
    // Returned by `Room::secondCameraJoined`; a test sets it to see which starts the page skips
    // once the second camera is in.
    bool secondJoined = false;

private:
    // Each override only notes its name. `localFrames` gives nullptr, so `startFaceChecks`
    // receives a null source.
    struct Room final : ExamRoom {
        explicit Room(RecordingFeatures& f) : features(f) {}
        void initTrtc() override { features.note("initTrtc"); }
        void initData() override { features.note("initData"); }
        void showFourView() override { features.note("showFourView"); }
        bool secondCameraJoined() const override { return features.secondJoined; }
        void reJoinRTC() override { features.note("reJoinRTC"); }
        LocalFrameSource* localFrames() override { return nullptr; }
        RecordingFeatures& features;
    };
    // Like `Room`, each start notes its name and time, and nothing else is started.
    struct Captures final : ProctoringCaptures {
        explicit Captures(RecordingFeatures& f) : features(f) {}
        void startUploadPump() override { features.note("uploadPump"); }
        void startFaceChecks(LocalFrameSource*) override { features.note("faceChecks"); }
        void startScreenshots() override { features.note("screenshots"); }
        RecordingFeatures& features;
    };
    const VirtualScheduler& m_clock;
};

// Builds the smallest exam model the window needs. The tests use `lockScreen` "1" for a locked
// exam and "0" for an unlocked one. `monitors` is copied into the first and second monitor, AI
// recognition and screenshot settings, so one argument turns all four on or off together.
std::shared_ptr<ExamBaseModel> exam(const QString& lockScreen, const QString& monitors = QStringLiteral("0"))
{
    auto model = std::make_shared<ExamBaseModel>();
    model->examInfoModel = std::make_shared<ExamBaseInfoModel>();
    model->examInfoModel->exam_name = QStringLiteral("期末考试");
    model->examInfoModel->lockScreen = lockScreen;
    model->examInfoModel->firstMonitor = monitors;
    model->examInfoModel->secondMonitor = monitors;
    model->examInfoModel->aiRecognition = monitors;
    model->examInfoModel->screenshot = monitors;
    return model;
}

// A web view that records what the page is asked to do.
class RecordingWebView final : public ExamWebView {
public:
    QWidget* widget() override { return &m_widget; }
    void setDelegate(ExamWebViewDelegate* d) override { delegate = d; }
    void load(const QUrl& url) override { loads << url; }
    void reload() override { ++reloads; }
    QUrl url() const override { return loads.isEmpty() ? QUrl() : loads.last(); }
    void evaluateJavaScript(const QString& script, ScriptDone done) override
    {
        scripts << script;
        if (done)
            done({}, {});
    }
    ExamWebViewDelegate* delegate = nullptr;
    QList<QUrl> loads;
    QStringList scripts;
    int reloads = 0;

private:
    QWidget m_widget;
};

// Always reports the engine step as started and the load as off the main thread. `create` records
// the options, the parent, whether the parent was visible at that moment and a running count. It
// keeps a raw pointer to the view it hands over, so tests can inspect the view while the caller
// owns it.
class RecordingWebViewFactory final : public ExamWebViewFactory {
public:
    bool startEngineStep() override { return true; }
    bool loadedOnMainThread() const override { return false; }
    std::unique_ptr<ExamWebView> create(const ExamWebViewOptions& options, QWidget* parent) override
    {
        this->options = options;
        this->parent = parent;
        parentShown = parent && parent->isVisible();
        ++count;
        auto view = std::make_unique<RecordingWebView>();
        made = view.get();
        return view;
    }
    ExamWebViewOptions options;
    RecordingWebView* made = nullptr;
    QWidget* parent = nullptr;
    bool parentShown = false;
    int count = 0;
};

// Builds a channel frame carrying a command and a sender role. For example, command("forceover",
// "3") gives {"method":"p2p","senderRole":"3","playload":{"cmd":"forceover"}}. The tests obey role
// "3" as the invigilator and ignore roles "1" and "2".
QString command(const char* cmd, const char* role)
{
    return QStringLiteral(R"({"method":"p2p","senderRole":"%1","playload":{"cmd":"%2"}})")
        .arg(QLatin1String(role), QLatin1String(cmd));
}

// Checks `exitSheetFor(isColsed, couType)` against a table of kind, text, image and num. The title
// follows from the kind alone: one-button sheets get one title, two-button sheets the other.
TEST(ExitSheets, ChosenByPageState)
{
    struct Row {
        bool isColsed;
        int couType;
        ExitSheet::Kind kind;
        const char* text;
        const char* image;
        qint64 num;
    };
    using K = ExitSheet::Kind;
    // When closed, 301 and 600 give the same sheet, so the type does not matter there. When open,
    // each of 2, 200, 201, 301, 500 and 600 has its own text, while 0 and 100 fall back to the
    // default. Only open 2 is a one-button sheet with num 20, and only open 600 uses the other
    // image.
    const Row rows[] = {
        {true, 301, K::TwoButtons, "您确定要退出考试吗！", "checking_strong2", 22},
        {true, 600, K::TwoButtons, "您确定要退出考试吗！", "checking_strong2", 22},
        {false, 2, K::OneButton, "面试视频正在上传中，暂时无法关闭应用", "checking_strong2", 20},
        {false, 200, K::TwoButtons, "您是否确认退出系统", "checking_strong2", 22},
        {false, 201, K::TwoButtons, "您是否确认退出系统，此操作将影响您模拟面试视频录制及模拟结果查看，谨慎操作",
         "checking_strong2", 22},
        {false, 301, K::TwoButtons, "建议查看模拟结果后在退出，确保正式面试的顺利进行，您是否继续退出？",
         "checking_strong2", 22},
        {false, 500, K::TwoButtons, "您还没有提交视频，是否确认退出系统，此操作将会影响您的面试成绩请谨慎操作",
         "checking_strong2", 22},
        {false, 600, K::TwoButtons, "确认退出系统", "checking_strong3", 22},
        {false, 0, K::TwoButtons, "确认退出系统", "checking_strong2", 22},
        {false, 100, K::TwoButtons, "确认退出系统", "checking_strong2", 22},
    };
    // Each expectation streams `couType`, so a failure names the row.
    for (const Row& row : rows) {
        const ExitSheet sheet = exitSheetFor(row.isColsed, row.couType);
        EXPECT_EQ(sheet.kind, row.kind) << row.couType;
        EXPECT_EQ(sheet.title, row.kind == K::OneButton ? QStringLiteral("无法关闭应用") : QStringLiteral("提示"));
        EXPECT_EQ(sheet.text, QString::fromUtf8(row.text)) << row.couType;
        EXPECT_EQ(sheet.image, QString::fromLatin1(row.image)) << row.couType;
        EXPECT_EQ(sheet.num, row.num) << row.couType;
    }
}

class ExamWindow : public ::testing::Test {
protected:
    // Points the settings store at a file in the temporary directory, so the cached user name "张三"
    // that the header shows cannot leak between tests. The signed gateway wraps the fake gateway
    // with a local base address and a salt. The observers turn the two interview notifications
    // into "stop_free" and "start_active" entries. Their tokens stay in `observers` for the
    // fixture's life.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SystemCacheTools::setStorePath(dir.filePath(QStringLiteral("store.ini")));
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("张三"), QStringLiteral("userName"));
        signedGateway.emplace(test::SignedGateway::config(QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("salt")),
                              &gateway, std::nullopt);
        platform::DisplaySleep::setShared(&sleep);
        observers.push_back(NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("interview_stop_free"), [this](const Notification&) { posted << QStringLiteral("stop_free"); }));
        observers.push_back(NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("interview_start_active"),
            [this](const Notification&) { posted << QStringLiteral("start_active"); }));
    }
    // Destroys the controller first, then the signed gateway, before the other members go in
    // reverse declaration order.
    void TearDown() override
    {
        controller.reset();
        signedGateway.reset();
    }

    // Assigning a new controller destroys any previous one, so a test may call `open` several
    // times. The models must be set before `window()` builds the view. Passing `settle = false`
    // leaves the clock before `kSetUpDelay`, which lets a test act before the set-up runs.
    void open(std::shared_ptr<ExamBaseModel> model, bool settle = true)
    {
        controller = std::make_unique<InterviewMainWindowController>(features, &host);
        controller->examModel = std::move(model);
        controller->paperModel = std::make_shared<ExamBasePapersModel>();
        controller->paperModel->title = QStringLiteral("模拟考试");
        controller->trtcModel = std::make_shared<TRTCModel>();
        controller->window();
        controller->showWindow();
        if (settle)
            time.scheduler.advance(InterviewMainWindowController::kSetUpDelay);
    }
    // `qobject_cast` gives nullptr when there is no sheet or when the sheet is not the two-button
    // kind, so tests can assert on both the presence and the kind.
    PopWindowController2* twoButtonSheet() const { return qobject_cast<PopWindowController2*>(controller->exitSheet()); }

    QTemporaryDir dir;
    test::VirtualTime time;
    test::FakeGateway gateway;
    std::optional<test::SignedGateway> signedGateway;
    platform::FakeDisplaySleep sleep;
    RecordingHost host;
    RecordingFeatures features{time.scheduler};
    QStringList posted;
    std::vector<ObserverToken> observers;
    std::unique_ptr<InterviewMainWindowController> controller;
};

// With `lockScreen` "0", the window reports `isColsed()` true and type 301. It stops keep-live and
// posts "stop_free", and it takes and gives back the display-sleep hold within the load.
TEST_F(ExamWindow, UnlockedExamAsksOnEveryCloseAttemptAndQuitsOnOk)
{
    open(exam(QStringLiteral("0")));
    EXPECT_TRUE(controller->isColsed());
    EXPECT_EQ(controller->cou_type(), 301);
    EXPECT_EQ(posted, QStringList{QStringLiteral("stop_free")});
    EXPECT_EQ(host.events, QStringList{QStringLiteral("stopKeepLive")});
    EXPECT_TRUE(sleep.held.isEmpty()) << "taken and given back during the load";
    EXPECT_EQ(sleep.released.size(), 1);
    EXPECT_EQ(host.window, controller->window());
    EXPECT_EQ(controller->interviewVC()->nameTitle()->text(), QStringLiteral("姓名：张三"));
    EXPECT_EQ(controller->interviewVC()->paperTitle()->text(), QStringLiteral("试卷：模拟考试"));
    // The window cannot be resized smaller than the size it opened at.
    EXPECT_EQ(controller->window()->minimumSize(), controller->window()->size());

    // The window refuses to close and shows one sheet, however often it is asked.
    EXPECT_FALSE(controller->window()->close());
    // A second close while the sheet is up must not stack a second sheet.
    EXPECT_FALSE(controller->window()->close());
    ASSERT_NE(twoButtonSheet(), nullptr);
    // A `QPointer` goes null if the sheet is deleted, so comparing it with the next sheet after a
    // cancel cannot match a dangling address.
    QPointer<PromptSheet> first = controller->exitSheet();
    EXPECT_EQ(controller->exitSheet()->name(), QStringLiteral("提示"));
    EXPECT_EQ(controller->exitSheet()->num(), 22);
    EXPECT_TRUE(controller->window()->isVisible());

    // Cancel: the exam goes on; the next attempt asks again.
    twoButtonSheet()->cancelBtnClick();
    // Gives any deferred work after cancel time to run before checking that nothing quit.
    time.scheduler.advance(1s);
    EXPECT_EQ(host.terminations, 0);
    EXPECT_TRUE(controller->window()->isVisible());
    controller->window()->close();
    ASSERT_NE(twoButtonSheet(), nullptr);
    // Cancel leaves no sheet to reuse: the next close raises a new one.
    EXPECT_NE(controller->exitSheet(), first.data());

    // OK: leave the room and quit, without relaunch and without a second sheet.
    QPointer<PromptSheet> answered = controller->exitSheet();
    // The quit is delayed, so the clock is advanced 500 ms before counting terminations.
    twoButtonSheet()->submitBtnClick();
    time.scheduler.advance(500ms);
    // Counts the "reJoinRTC@…" entries whatever their time; leaving the room must happen exactly
    // once.
    EXPECT_TRUE(features.calls.filter(QStringLiteral("reJoinRTC")).size() == 1) << features.calls.join(' ').toStdString();
    EXPECT_EQ(host.terminations, 1);
    EXPECT_FALSE(host.relaunch);
    EXPECT_FALSE(controller->window()->isVisible());
    // Closing after the OK finds the quit under way and must not raise a new sheet, so the
    // remembered sheet is still the current one.
    controller->window()->close();
    EXPECT_EQ(controller->exitSheet(), answered.data()) << "quitting raises no sheet";
}

// With `lockScreen` "1", the window reports open, type 201, keep-live on and "start_active", and
// holds the display awake once until OK ends the exam.
TEST_F(ExamWindow, LockedExamHoldsTheDisplayAwakeUntilTheExit)
{
    open(exam(QStringLiteral("1")));
    EXPECT_FALSE(controller->isColsed());
    EXPECT_EQ(controller->cou_type(), 201);
    EXPECT_EQ(posted, QStringList{QStringLiteral("start_active")});
    EXPECT_EQ(host.events, QStringList{QStringLiteral("keepLive")});
    EXPECT_EQ(sleep.held.size(), 1);
    EXPECT_TRUE(controller->holdsDisplayAwake());

    controller->window()->close();
    ASSERT_NE(twoButtonSheet(), nullptr);
    twoButtonSheet()->cancelBtnClick();
    EXPECT_EQ(sleep.held.size(), 1) << "cancel keeps the exam and the display awake";

    controller->window()->close();
    twoButtonSheet()->submitBtnClick();
    time.scheduler.advance(500ms);
    EXPECT_TRUE(sleep.held.isEmpty());
    EXPECT_EQ(host.terminations, 1);
}

// When the fake service is unavailable, the window opens without a hold. The exit path must still
// terminate, and it releases nothing because it held nothing.
TEST_F(ExamWindow, WithoutAScreenSaverServiceTheExamStillOpens)
{
    sleep.available = false;
    open(exam(QStringLiteral("1")));
    EXPECT_EQ(controller->cou_type(), 201);
    EXPECT_FALSE(controller->holdsDisplayAwake());
    controller->window()->close();
    twoButtonSheet()->submitBtnClick();
    time.scheduler.advance(500ms);
    EXPECT_TRUE(sleep.released.isEmpty()) << "nothing held, nothing given back";
    EXPECT_EQ(host.terminations, 1);
}

// Closing before `kSetUpDelay` has passed still shows the num-22 two-button sheet, and its OK
// quits even though no exam page was built.
TEST_F(ExamWindow, CloseBeforeTheSetUpQuitsWithoutAnExamPage)
{
    open(exam(QStringLiteral("0")), false);
    controller->window()->close();
    ASSERT_NE(twoButtonSheet(), nullptr);
    EXPECT_EQ(controller->exitSheet()->num(), 22);
    twoButtonSheet()->submitBtnClick();
    time.scheduler.advance(500ms);
    EXPECT_EQ(host.terminations, 1);
}

// Each row answers a sheet directly by its num. The row records whether the answer terminates,
// asks for a relaunch, leaves the room or posts "stop_free".
TEST_F(ExamWindow, AnswersByNum)
{
    struct Row {
        const char* what;
        std::function<void(InterviewMainWindowController&)> answer;
        int terminations;
        bool relaunch;
        bool leavesRoom;
        bool stopFree;
    };
    const Row rows[] = {
        {"two-button OK 21", [](auto& c) { c.popWindowTwoButtonOkBtnClick(21); }, 1, true, false, false},
        {"two-button OK 20", [](auto& c) { c.popWindowTwoButtonOkBtnClick(20); }, 1, true, false, true},
        {"two-button cancel 21", [](auto& c) { c.popWindowTwoButtonCancelBtnClick(21); }, 0, false, true, false},
        {"two-button cancel 22", [](auto& c) { c.popWindowTwoButtonCancelBtnClick(22); }, 0, false, false, false},
        {"one-button OK 30", [](auto& c) { c.popWindowOkBtnClick(30); }, 1, true, false, true},
        {"one-button OK 40", [](auto& c) { c.popWindowOkBtnClick(40); }, 0, false, false, false},
        {"one-button OK 1000", [](auto& c) { c.popWindowOkBtnClick(1000); }, 0, false, false, false},
    };
    // Each row gets a fresh controller. The host, calls and `posted` are cleared after `open`, so
    // only the answer's effects count. The room check looks for "reJoinRTC" at the current time,
    // and the clock is not advanced, so only synchronous effects are seen.
    for (const Row& row : rows) {
        open(exam(QStringLiteral("1")));
        host = RecordingHost{};
        features.calls.clear();
        posted.clear();
        row.answer(*controller);
        EXPECT_EQ(host.terminations, row.terminations) << row.what;
        EXPECT_EQ(host.relaunch, row.relaunch) << row.what;
        EXPECT_EQ(features.calls.contains(QStringLiteral("reJoinRTC@%1").arg(time.scheduler.now().count())),
                  row.leavesRoom)
            << row.what;
        EXPECT_EQ(posted.contains(QStringLiteral("stop_free")), row.stopFree) << row.what;
    }
}

// With all four monitor settings "1", the timeline runs from the window's load: room, screenshots
// and four-view at 300 ms, upload pump 100 ms later, face checks at 1300 ms and data at 3300 ms.
// With them "0" and the second camera joined, only the upload pump starts.
TEST_F(ExamWindow, ThePageStartsWhatTheSettingsAsk)
{
    open(exam(QStringLiteral("0"), QStringLiteral("1")));
    time.scheduler.advance(5s);
    // Times from the window's load: the page loads at 300 ms.
    EXPECT_EQ(features.calls, (QStringList{"initTrtc@300", "screenshots@300", "showFourView@300", "uploadPump@400",
                                           "faceChecks@1300", "initData@3300"}));
    ASSERT_NE(controller->interviewVC()->djsVC(), nullptr) << "the countdown page shows 0.1 s after the load";

    features.calls.clear();
    features.secondJoined = true;
    // Reopening replaces the controller. `calls` was cleared and `secondJoined` set first, so the
    // second run is counted alone.
    open(exam(QStringLiteral("0"), QStringLiteral("0")));
    time.scheduler.advance(5s);
    EXPECT_EQ(features.calls.filter(QRegularExpression(QStringLiteral("^uploadPump@"))).size(), 1);
    EXPECT_EQ(features.calls.size(), 1) << features.calls.join(' ').toStdString();
}

// Points the web view module variable at a path that does not exist. The page then has no web view
// and shows its failure view, and the refresh fails again. The variable is unset at the end so
// later tests load normally.
TEST_F(ExamWindow, WithoutTheWebViewModuleTheFailureViewOffersARefresh)
{
    qputenv("VELMORA_WEBVIEW_MODULE", "/nonexistent/velmora_webview.so");
    open(exam(QStringLiteral("0")));
    InterviewViewController* page = controller->interviewVC();
    page->nextIntoInterviewPage2();
    EXPECT_EQ(page->webView(), nullptr);
    EXPECT_TRUE(page->secView()->isVisible()) << "the load failure is shown";
    EXPECT_FALSE(page->mainView()->isVisible());
    page->timuRefeshClick();
    EXPECT_TRUE(page->secView()->isVisible()) << "still failing after a refresh";
    qunsetenv("VELMORA_WEBVIEW_MODULE");
}

// Each row triggers one warning and expects exactly one new `PopWindowController` child within 100
// ms, with the given text and num. The new sheet is found by diffing the children before and
// after. `before` is re-read for each row, so a dismissed sheet that stays a child does not throw
// off the next row.
TEST_F(ExamWindow, WarningSheetsOfThePage)
{
    struct Row {
        const char* what;
        std::function<void(InterviewMainWindowController&)> ask;
        const char* text;
        qint64 num;
    };
    const Row rows[] = {
        {"disk space", [](auto&) { NotificationCenter::defaultCenter().post(QStringLiteral("popTipWindow")); },
         "系统检测到您的存储空间不足300M，请注意清理磁盘空间，避免影响考试录制", 30},
        {"microphone", [](auto& c) { c.devicesChange(2); }, "您的麦克风被拔出，将影响面试结果，请注意", 20},
        {"camera", [](auto& c) { c.devicesChange(3); }, "您的摄像头被拔出，将影响面试结果，请注意", 20},
        {"speaker", [](auto& c) { c.devicesChange(1); }, "您的扬声器被拔出，将影响面试结果，请注意", 20},
        {"questions", [](auto& c) { c.query_timu_failed(); },
         "您的网络不佳，请检查您的网络后,手动点击右上角的\"刷新题目\"按钮，重新获取考题!", 3000},
        {"text", [](auto& c) { c.showPop(QStringLiteral("自定义")); }, "自定义", 1000},
    };
    open(exam(QStringLiteral("0")));
    for (const Row& row : rows) {
        const auto before = controller->findChildren<PopWindowController*>();
        row.ask(*controller);
        time.scheduler.advance(100ms);
        const auto after = controller->findChildren<PopWindowController*>();
        ASSERT_EQ(after.size(), before.size() + 1) << row.what;
        PopWindowController* sheet = nullptr;
        for (PopWindowController* candidate : after) {
            if (!before.contains(candidate))
                sheet = candidate;
        }
        EXPECT_EQ(sheet->content(), QString::fromUtf8(row.text)) << row.what;
        EXPECT_EQ(sheet->num(), row.num) << row.what;
        // Dismisses the sheet so each row starts with no warning up.
        sheet->cancelBtnClick();
    }
    // The network sheet: one at a time; its OK quits with a relaunch.
    controller->joinRTCFail();
    // A second network failure while the first sheet is up must not add a sheet. Its OK is num 21,
    // which quits with a relaunch as in the `AnswersByNum` table.
    controller->joinRTCFail();
    time.scheduler.advance(100ms);
    const auto network = controller->findChildren<PopWindowController2*>();
    ASSERT_EQ(network.size(), 1);
    EXPECT_EQ(network.front()->num(), 21);
    network.front()->submitBtnClick();
    time.scheduler.advance(500ms);
    EXPECT_EQ(host.terminations, 1);
    EXPECT_TRUE(host.relaunch);
}

// The engine starts while the window opens: its view is made in the window before the window is
// first shown, and the page shows that same view with the exam when the countdown ends.
TEST_F(ExamWindow, TheWebViewIsMadeAsTheWindowOpensAndShowsTheExamWhenTheCountdownEnds)
{
    DeploymentConfig config = DeploymentConfig::current();
    config.examPageHost = QStringLiteral("https://exam.example");
    DeploymentConfig::setCurrent(config);
    RecordingWebViewFactory views;
    controller = std::make_unique<InterviewMainWindowController>(features, &host);
    controller->setWebViewFactory(&views);
    controller->examModel = exam(QStringLiteral("0"));
    controller->paperModel = std::make_shared<ExamBasePapersModel>();
    controller->paperModel->paperId = QStringLiteral("2001");
    controller->paperModel->type = QStringLiteral("0");
    controller->trtcModel = std::make_shared<TRTCModel>();
    controller->window();
    ASSERT_NE(views.made, nullptr) << "made with the window";
    EXPECT_EQ(views.parent, controller->window());
    EXPECT_FALSE(views.parentShown) << "made before the window is shown";
    RecordingWebView* early = views.made;
    // Before the countdown ends, no load may point at the configured exam host.
    for (const QUrl& url : early->loads)
        EXPECT_FALSE(url.toString().contains(QStringLiteral("exam.example"))) << "no exam before the countdown ends";

    controller->showWindow();
    time.scheduler.advance(InterviewMainWindowController::kSetUpDelay);
    InterviewViewController* page = controller->interviewVC();
    ASSERT_NE(page, nullptr);
    // After set-up the page first shows the countdown. The countdown page appears 100 ms later,
    // and the page adopts the web view only when `nextIntoInterviewPage2` runs.
    EXPECT_EQ(page->webView(), nullptr) << "the countdown first";
    time.scheduler.advance(100ms);
    ASSERT_NE(page->djsVC(), nullptr);
    EXPECT_FALSE(early->widget()->isVisibleTo(page));
    // Drawing the prepared view makes it visible inside the page while it stays below the
    // countdown page.
    page->drawPreparedWebView();
    EXPECT_TRUE(early->widget()->isVisibleTo(page)) << "drawn once, under the countdown page";
    const QObjectList stacked = page->djsVC()->parentWidget()->children();
    // Among sibling widgets, later children paint above earlier ones, so the countdown page must
    // sit after the view in its parent's children list.
    EXPECT_GT(stacked.indexOf(page->djsVC()), stacked.indexOf(early->widget())) << "the countdown page stays on top";
    // Ending the countdown reuses the early view: the factory count stays 1. The view then loads
    // the configured host with the quiz path, paper id 2001 and type 0, and the page becomes its
    // delegate.
    page->nextIntoInterviewPage2();
    EXPECT_EQ(views.count, 1) << "no second view";
    ASSERT_EQ(page->webView(), early);
    ASSERT_FALSE(early->loads.isEmpty());
    EXPECT_EQ(early->loads.last().toString(), QStringLiteral("https://exam.example/client.html#/quize/2001/0"));
    EXPECT_TRUE(early->widget()->isVisibleTo(page));
    EXPECT_EQ(early->delegate, page);
}

TEST_F(ExamWindow, ThePageCarriesOutTheBridgeAndTheInvigilatorsCommands)
{
    DeploymentConfig config = DeploymentConfig::current();
    config.examPageHost = QStringLiteral("https://exam.example");
    DeploymentConfig::setCurrent(config);
    RecordingWebViewFactory views;
    QStringList gameOvers;
    observers.push_back(NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("send_gameover_message_to_rtm"), [&](const Notification&) { gameOvers << QStringLiteral("x"); }));
    QList<QVariantMap> alerts;
    observers.push_back(NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("appdelegate_alertString"), [&](const Notification& n) { alerts << n.userInfo; }));
    // As the dispatcher hands them out, read once.
    auto post = [](const QString& frame) {
        if (const auto command = ChannelCommand::fromText(frame))
            NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                     QVariant::fromValue(*command));
    };

    auto model = exam(QStringLiteral("0"));
    open(model);
    // The paper id and type are set after `open` but before `nextIntoInterviewPage2`, which is
    // when the page address is built from them.
    controller->paperModel->paperId = QStringLiteral("2001");
    controller->paperModel->type = QStringLiteral("0");
    InterviewViewController* page = controller->interviewVC();
    page->setWebViewFactory(&views);

    // During the countdown there is no page: a force submit waits for it, a reanswer is dropped.
    post(command("forceover", "3"));
    post(command("reanswer", "3"));
    page->nextIntoInterviewPage2();
    ASSERT_NE(views.made, nullptr);
    RecordingWebView& view = *views.made;
    // The view is made with the console shown and a fixed application name.
    EXPECT_TRUE(views.options.showConsole);
    EXPECT_EQ(views.options.applicationName, QStringLiteral("app_velmora mac"));
    ASSERT_EQ(view.loads.size(), 1);
    EXPECT_EQ(view.loads.front().toString(), QStringLiteral("https://exam.example/client.html#/quize/2001/0"));
    EXPECT_EQ(view.reloads, 0);
    EXPECT_TRUE(view.scripts.isEmpty()) << "the page is not loaded yet";
    // The kept force submit runs only once the first navigation finishes. It arrives as one
    // `CallJsCCmd` script with code 20001, passed as an escaped JSON string.
    view.delegate->didFinishNavigation();
    ASSERT_EQ(view.scripts.size(), 1);
    EXPECT_TRUE(view.scripts.front().startsWith(QStringLiteral("CallJsCCmd('{\\\"code\\\":20001")))
        << view.scripts.front().toStdString();

    // Only an invigilator is obeyed.
    post(command("forceover", "2"));
    post(command("reanswer", "1"));
    post(QStringLiteral("not json"));
    EXPECT_EQ(view.scripts.size(), 1);
    EXPECT_EQ(view.reloads, 0);
    // A reanswer from the invigilator reloads the view. A force submit after that reload has
    // finished is sent at once as a second script.
    post(command("reanswer", "3"));
    EXPECT_EQ(view.reloads, 1);
    view.delegate->didFinishNavigation();
    post(command("forceover", "3"));
    EXPECT_EQ(view.scripts.size(), 2);

    // The bridge: a request is answered in the page, an ending alerts and tells the channel.
    const QUrl document(QStringLiteral("https://exam.example/client.html#/quize/2001/0"));
    // A `clienPostMessage` with code 10002 is answered in the page through an `onClientMessage`
    // script. Code 10005 adds no script; instead it posts one alert with its content and one
    // game-over notification for the channel.
    view.delegate->didReceiveScriptMessage(
        {QStringLiteral("clienPostMessage"), QVariantMap{{"code", 10002}, {"requestId", "a"}}, document, true});
    ASSERT_EQ(view.scripts.size(), 3);
    EXPECT_TRUE(view.scripts.last().startsWith(QStringLiteral("onClientMessage('"))) << view.scripts.last().toStdString();
    view.delegate->didReceiveScriptMessage(
        {QStringLiteral("clienPostMessage"), QVariantMap{{"code", 10005}, {"requestId", "b"}}, document, true});
    EXPECT_EQ(view.scripts.size(), 3);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front().value("content").toString(), QStringLiteral("您已交卷"));
    EXPECT_EQ(gameOvers.size(), 1);

    // A failed load shows the failure view; the refresh loads the same address again.
    view.delegate->didFailNavigation(QStringLiteral("refused"));
    EXPECT_TRUE(page->secView()->isVisible());
    page->timuRefeshClick();
    EXPECT_FALSE(page->secView()->isVisible());
    EXPECT_EQ(view.loads.size(), 2);
    EXPECT_EQ(view.loads.last(), view.loads.first());
}

TEST_F(ExamWindow, AForceSubmitDuringAReloadWaitsForTheReloadedPage)
{
    RecordingWebViewFactory views;
    open(exam(QStringLiteral("0")));
    InterviewViewController* page = controller->interviewVC();
    page->setWebViewFactory(&views);
    page->nextIntoInterviewPage2();
    ASSERT_NE(views.made, nullptr);
    RecordingWebView& view = *views.made;
    view.delegate->didFinishNavigation();
    // As the dispatcher hands them out, read once.
    auto post = [](const char* cmd) {
        const auto parsed = ChannelCommand::fromText(command(cmd, "3"));
        ASSERT_TRUE(parsed);
        NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                 QVariant::fromValue(*parsed));
    };

    // A force submit that arrives during a reload is held until the reloaded document finishes,
    // and is then sent once. Later loads do not send it again.
    post("reanswer");
    post("forceover");
    EXPECT_TRUE(view.scripts.isEmpty()) << "the old document is going";
    view.delegate->didFinishNavigation();
    ASSERT_EQ(view.scripts.size(), 1) << "the reloaded page is told once it has loaded";
    EXPECT_TRUE(view.scripts.front().startsWith(QStringLiteral("CallJsCCmd(")));
    view.delegate->didFinishNavigation();
    EXPECT_EQ(view.scripts.size(), 1) << "a later load does not submit again";

    // A reload that fails keeps the submit for the load the refresh makes.
    post("reanswer");
    post("forceover");
    view.delegate->didFailNavigation(QStringLiteral("refused"));
    EXPECT_EQ(view.scripts.size(), 1);
    page->timuRefeshClick();
    view.delegate->didFinishNavigation();
    EXPECT_EQ(view.scripts.size(), 2);
}

// Exam name, user name, login name and paper title all carry markup. Each label on the entry page
// and in the header must show the text literally, behind the fixed prefix where there is one, and
// must not be read as rich text.
TEST_F(ExamWindow, ServerTextsShowAsPlainText)
{
    const QString examTitle = QStringLiteral("<b>期末</b><img src=\"x.png\">");
    const QString userName = QStringLiteral("<font color=red>张三</font>");
    const QString loginName = QStringLiteral("<i>zhangsan</i>");
    const QString paperTitle = QStringLiteral("<b>模拟</b>卷");
    SystemCacheTools::saveUserDefaultInforByValue(userName, QStringLiteral("userName"));
    SystemCacheTools::saveUserDefaultInforByValue(loginName, QStringLiteral("velmora_phone3"));
    auto model = exam(QStringLiteral("0"));
    model->examInfoModel->exam_name = examTitle;
    model->papersModel = {std::make_shared<ExamBasePapersModel>()};
    // Opened without settling, so the paper title can be set before the set-up fills in the
    // header; only then is the clock advanced.
    open(model, false);
    controller->paperModel->title = paperTitle;
    time.scheduler.advance(InterviewMainWindowController::kSetUpDelay);
    LoginFaceCheckViewController entry;
    entry.setExamModel(model);
    entry.viewDidLoad();

    struct Row {
        const char* what;
        const QLabel* label;
        QString shown;
    };
    auto* header = controller->interviewVC();
    const Row rows[] = {
        {"entry page exam title", entry.titleLabel(), examTitle},
        {"header exam title", header->splitTitle(), examTitle},
        {"header user name", header->nameTitle(), QStringLiteral("姓名：") + userName},
        {"header login name", header->phoneitle(), QStringLiteral("账号：") + loginName},
        {"header paper title", header->paperTitle(), QStringLiteral("试卷：") + paperTitle},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.label, nullptr) << row.what;
        EXPECT_EQ(row.label->text(), row.shown) << row.what;
        EXPECT_FALSE(test::readsAsMarkup(*row.label)) << row.what << " draws the server's markup";
    }
}

// The service button is visible for `enableHelp` "0", "1" and empty alike. Each pass opens a new
// controller.
TEST_F(ExamWindow, TheServiceButtonShowsWhateverTheHelpSetting)
{
    for (const char* help : {"0", "1", ""}) {
        auto model = exam(QStringLiteral("0"));
        model->examInfoModel->enableHelp = QString::fromLatin1(help);
        open(model);
        ThreeStateButton* service = controller->interviewVC()->serviceBtn();
        EXPECT_TRUE(service->isVisibleTo(controller->window())) << "enableHelp \"" << help << "\"";
    }
}

// The window has no title bar in full screen: the header's close control is its close button, and
// the exit sheet's table decides, for a locked exam as well.
TEST_F(ExamWindow, TheHeaderCloseControlAsksAsTheWindowsCloseDoes)
{
    struct Row {
        const char* lockScreen;
        const char* text;
    };
    const Row rows[] = {
        {"0", "您确定要退出考试吗！"},
        {"1", "您是否确认退出系统，此操作将影响您模拟面试视频录制及模拟结果查看，谨慎操作"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lockScreen);
        host = RecordingHost{};
        features.calls.clear();
        open(exam(QString::fromLatin1(row.lockScreen)));
        ThreeStateButton* control = controller->closeControl();
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisibleTo(controller->window()));
        // At the top right of the header, above the page's body.
        const QRect inWindow(control->mapTo(controller->window(), QPoint()), control->size());
        EXPECT_GT(inWindow.center().x(), controller->window()->width() * 3 / 4);
        EXPECT_LT(inWindow.bottom(), controller->interviewVC()->threeView()->mapTo(controller->window(), QPoint()).y());

        // Advancing by zero runs whatever the click queued for the current time. The sheet's text
        // is the one the exit table gives: the closed row for lock "0" and the open 201 row for
        // lock "1".
        test::clickCentre(control);
        time.scheduler.advance(0ms);
        ASSERT_NE(twoButtonSheet(), nullptr);
        QPointer<PromptSheet> sheet = controller->exitSheet();
        EXPECT_EQ(sheet->num(), 22);
        QStringList texts;
        for (const QLabel* label : sheet->dialog()->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.text))) << texts.join(' ').toStdString();
        // A second press keeps the same sheet and still leaves a single two-button sheet.
        test::clickCentre(control);
        time.scheduler.advance(0ms);
        EXPECT_EQ(controller->exitSheet(), sheet.data());
        EXPECT_EQ(controller->findChildren<PopWindowController2*>().size(), 1) << "one sheet however often it is pressed";
        EXPECT_EQ(host.terminations, 0);

        // OK leaves the room once and terminates without a relaunch, the same as the window's own
        // close.
        twoButtonSheet()->submitBtnClick();
        time.scheduler.advance(500ms);
        EXPECT_EQ(features.calls.filter(QStringLiteral("reJoinRTC")).size(), 1);
        EXPECT_EQ(host.terminations, 1);
        EXPECT_FALSE(host.relaunch);
    }
}

}  // namespace
}  // namespace velmora
