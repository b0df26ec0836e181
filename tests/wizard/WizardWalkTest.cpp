/*
 * Walks the device-check wizard from its first page to the hand-over of an exam, using fake device
 * and permission services, the fixture's scripted gateway and virtual time. Each test builds an
 * exam with makeExam and opens a FirstCheckWindowController through openWindow. It then drives the
 * pages by clicks and direct calls and checks the page shown, the fake devices' state, the
 * requests the server recorded and what RecordingExamWindow captured. SetUp must register the
 * fakes before any window exists, and TearDown destroys the window before unregistering them.
 */
#include "wizard/WizardTestSupport.h"

#include "login/ExamWindowOpener.h"
#include "login/FirstCheckWindowController.h"
#include "login/MainCheckViewController.h"
#include "models/TRTCModel.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/devices/FakePermissionService.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTextBrowser>

namespace velmora::test {
namespace {

using platform::MediaDeviceType;

// Records instead of opening a window: each openExamWindow call appends its arguments as one
// Opening, so tests can count hand-overs and compare the exam, paper and room passed.
// prepareExamWindow only counts calls.
class RecordingExamWindow final : public ExamWindowOpener {
public:
    struct Opening {
        std::shared_ptr<ExamBaseModel> exam;
        std::shared_ptr<ExamBasePapersModel> paper;
        std::shared_ptr<TRTCModel> room;
        // The wizard passes a callback for when the exam window has appeared; tests run it
        // themselves, and only then does the wizard window hide.
        std::function<void()> shown;
    };
    void prepareExamWindow() override { ++preparations; }
    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room, std::function<void()> shown) override
    {
        openings.push_back({std::move(exam), std::move(paper), std::move(room), std::move(shown)});
    }
    std::vector<Opening> openings;
    int preparations = 0;
};

// The device-check window on fake devices, a loopback gateway and virtual time.
class WizardWalkTest : public WizardGatewayFixture {
protected:
    void SetUp() override
    {
        WizardGatewayFixture::SetUp();
        // The fakes are fixture members, so registering their addresses lets the code under test
        // reach them; TearDown sets both back to nullptr so nothing points at destroyed members.
        platform::DeviceManager::setShared(&devices);
        platform::PermissionService::setShared(&permissions);
        // Each of the three device types gets one device with the id "id-1", so every test page
        // finds a device.
        for (const auto type : {MediaDeviceType::Microphone, MediaDeviceType::Speaker, MediaDeviceType::Camera})
            devices.devices.insert(type, {{QStringLiteral("id-1"), QStringLiteral("设备一")}});
        // The microphone starts at 60, the value the volume-restore test expects back after
        // raising it to 100.
        devices.volumes.insert(MediaDeviceType::Microphone, 60);
        server.replyJson(QStringLiteral("/examinee/web/examinee/log"), R"({"code":200})");
        // Counts every request that reaches the pledge path, so the double press in the first test
        // can be shown to send exactly one report.
        server.handle(kPledgePath, [this](const RecordedRequest&) {
            ++pledgeReports;
            return ScriptedReply{200, R"({"code":200})"};
        });
    }
    void TearDown() override
    {
        // The window goes first, while the fakes it was built with are still registered.
        window.reset();
        platform::DeviceManager::setShared(nullptr);
        platform::PermissionService::setShared(nullptr);
        WizardGatewayFixture::TearDown();
    }

    // Keeps the model in exam so tests can compare it with what is handed over. runDue fires the
    // timers already due at the current virtual time, so the first page is in place before any
    // assertion.
    void openWindow(std::shared_ptr<ExamBaseModel> examModel)
    {
        exam = std::move(examModel);
        window = std::make_unique<FirstCheckWindowController>(examWindow);
        window->openDeviceCheck(exam);
        time.scheduler.runDue();
    }

    MainCheckViewController* wizard() const { return window->mainVC(); }

    platform::FakeDeviceManager devices;
    platform::FakePermissionService permissions;
    RecordingExamWindow examWindow;
    std::shared_ptr<ExamBaseModel> exam;
    std::unique_ptr<FirstCheckWindowController> window;
    int pledgeReports = 0;
};

TEST_F(WizardWalkTest, FromTheSpeakerPageToOneHandOver)
{
    // Two papers: 2001 with type "0" (the formal paper) and 2002 with type "1" (the mock paper,
    // reported below as examType "1"), each with its own notice.
    auto examModel = makeExam({{"2001", "0", 0, "<p>正式考试须知</p>"}, {"2002", "1", 0, "<p>模拟须知</p>"}}, 10);
    examModel->examInfoModel->firstMonitor = QStringLiteral("1");
    examModel->examInfoModel->enableFace = QStringLiteral("0");
    examModel->examInfoModel->commitmentContent = QStringLiteral("<p>我承诺诚信考试</p>");
    // Formal paper 2001 answers with 30 × 60 000 = 1 800 000 ms to go and mock paper 2002 with 0,
    // which is the open paper the entry page joins below.
    countdowns.insert(QStringLiteral("2001"), countdownReply("1", 30 * 60'000));
    countdowns.insert(QStringLiteral("2002"), countdownReply("1", 0));
    openWindow(examModel);
    ASSERT_TRUE(window->window()->isVisible());
    EXPECT_EQ(examWindow.preparations, 1) << "the exam window gets ready while the wizard runs";

    // Speaker: skipping goes on like passing.
    ASSERT_TRUE(wizard()->audioVC());
    EXPECT_EQ(wizard()->currentPage(), wizard()->audioVC());
    // The no button of the speaker page moves on to the microphone page just as passing would.
    click(wizard()->audioVC()->noButton());

    // Microphone: the test starts 0.1 s after the page shows; levels reach the page.
    ASSERT_TRUE(wizard()->micVC());
    EXPECT_FALSE(wizard()->audioVC());
    EXPECT_FALSE(devices.microphoneTestRunning);
    // Advancing virtual time by exactly 100 ms starts the test, while it was still off at 0 ms, so
    // the start is delayed and not immediate.
    elapse(100);
    EXPECT_TRUE(devices.microphoneTestRunning);
    // The test runs with a 300 ms interval and with playback on.
    EXPECT_EQ(devices.microphoneInterval, 300);
    EXPECT_TRUE(devices.microphonePlayback);
    Q_EMIT devices.microphoneTestLevel(42);
    EXPECT_EQ(wizard()->micVC()->level()->value(), 42);
    // 37.9 is stored as 37: the fraction is dropped, not rounded.
    wizard()->sdSetMicVolumnMun(37.9);
    EXPECT_EQ(devices.volumes.value(MediaDeviceType::Microphone), 37);
    // Leaving the page must stop the running microphone test.
    click(wizard()->micVC()->noButton());
    EXPECT_FALSE(devices.microphoneTestRunning);

    // Camera, then the formal paper's notice.
    ASSERT_TRUE(wizard()->vedioVC());
    click(wizard()->vedioVC()->noButton());
    ASSERT_TRUE(wizard()->noticeVC());
    EXPECT_EQ(wizard()->titleLabel()->text(), QStringLiteral("考试须知"));
    EXPECT_EQ(wizard()->spacings().top, 8);
    EXPECT_TRUE(wizard()->noticeVC()->webView()->toPlainText().contains(QStringLiteral("正式考试须知")));
    EXPECT_TRUE(wizard()->noticeVC()->webView()->isVisible());
    // The notice page fills the whole main view.
    EXPECT_EQ(wizard()->noticeVC()->size(), wizard()->mainView()->size());
    // The back button leads nowhere.
    click(wizard()->noticeVC()->lastBtn());
    ASSERT_TRUE(wizard()->noticeVC());
    // Next on the notice page leads to the entry page.
    click(wizard()->noticeVC()->nextBtn());

    // Entry: the open mock paper is joined.
    ASSERT_TRUE(wizard()->intoVC());
    EXPECT_EQ(wizard()->titleLabel()->text(), QString());
    // Polls until the join button carries a valid object, which only happens once the network
    // replies have been processed.
    ASSERT_TRUE(waitUntil([&] { return wizard()->intoVC()->joinSimulationInterviewBtn()->obj().isValid(); }));
    click(wizard()->intoVC()->joinSimulationInterviewBtn());
    ASSERT_TRUE(waitUntil([&] { return wizard()->agreeVC() != nullptr; }));

    // Pledge: next waits for the box; a double press sends one report.
    auto* pledge = wizard()->agreeVC();
    EXPECT_EQ(wizard()->titleLabel()->text(), QStringLiteral("考试承诺书"));
    // Each click toggles the box: three clicks give enabled, disabled, enabled, so next is enabled
    // for the double press below.
    EXPECT_FALSE(pledge->nextBtn()->buttonEnabled());
    pledge->agreeCheckBtn()->click();
    EXPECT_TRUE(pledge->nextBtn()->buttonEnabled());
    pledge->agreeCheckBtn()->click();
    EXPECT_FALSE(pledge->nextBtn()->buttonEnabled());
    pledge->agreeCheckBtn()->click();
    // The wizard's help opens its own tips and the pledge page's.
    click(wizard()->tipsButton());
    EXPECT_TRUE(wizard()->tip2View()->isVisible());
    EXPECT_TRUE(pledge->tip2View()->isVisible());
    click(wizard()->tip2View()->findChild<ThreeStateButton*>());
    EXPECT_FALSE(wizard()->tip2View()->isVisible());
    // Two presses in a row; only one pledge report may come of them (checked at 156).
    click(pledge->nextBtn());
    click(pledge->nextBtn());
    ASSERT_TRUE(waitUntil([&] { return !examWindow.openings.empty(); }));
    // Flushes pending replies and due timers so that any late duplicate report or hand-over would
    // be counted before the checks.
    settleNetwork();
    time.scheduler.runDue();

    EXPECT_EQ(pledgeReports, 1);
    const auto body = QJsonDocument::fromJson(server.requests(kPledgePath).at(0).body).object();
    EXPECT_EQ(body.value("examType").toString(), "1");
    EXPECT_EQ(body.value("behavior").toString(), "commitment");
    ASSERT_EQ(examWindow.openings.size(), 1u);
    const auto& opening = examWindow.openings[0];
    EXPECT_EQ(opening.exam, exam);
    // papersModel[1] is the mock paper 2002 that was joined.
    EXPECT_EQ(opening.paper, exam->papersModel[1]);
    ASSERT_TRUE(opening.room);
    // The room handed over for the mock paper carries no signature and no channel id.
    EXPECT_TRUE(opening.room->trtc_sign.isEmpty());
    EXPECT_TRUE(opening.room->channelId.isEmpty());
    EXPECT_TRUE(window->window()->isVisible()) << "on screen until the exam window shows";
    ASSERT_TRUE(opening.shown);
    // Running the callback as the exam window would is what hides the wizard window and clears its
    // page.
    opening.shown();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(wizard()->currentPage());
    EXPECT_EQ(notifications.named("initRTMNoti").size(), 1);
    EXPECT_EQ(notifications.named("initCOS").size(), 1);
    // The microphone's first level was reported for the exam.
    ASSERT_EQ(requestCount(kEventPath), 1);
    const auto event = QJsonDocument::fromJson(server.requests(kEventPath).at(0).body).object();
    EXPECT_EQ(event.value("event").toString(), "enable_microphone");
    EXPECT_EQ(event.value("event_type").toString(), "14");
    EXPECT_EQ(event.value("examId").toString(), "1001");
    EXPECT_EQ(event.value("type").toString(), "1");

    // Repeats after the end hand nothing over again.
    wizard()->nextIntoThreePage();
    wizard()->intoSecondPerspective();
    EXPECT_EQ(examWindow.openings.size(), 1u);
}

TEST_F(WizardWalkTest, LeavingTheMicrophonePageEarlyLeavesNoTestRunning)
{
    auto examModel = makeExam({{"2001", "0"}});
    openWindow(examModel);
    click(wizard()->audioVC()->noButton());
    ASSERT_TRUE(wizard()->micVC());
    const QPointer<FirstCheckMicViewController> micPage = wizard()->micVC();
    // 50 ms is half the 100 ms start delay, so the page is left before its test could start.
    elapse(50);
    click(wizard()->micVC()->noButton());
    ASSERT_TRUE(wizard()->vedioVC());
    // Runs past the time when the delayed start would have fired. microphoneTestStarts being 0
    // shows the pending start was cancelled, not started and then stopped.
    elapse(200);
    EXPECT_EQ(devices.microphoneTestStarts, 0);
    EXPECT_FALSE(devices.microphoneTestRunning);
    // A late level reaches no page: the old one has gone and nothing else shows levels.
    Q_EMIT devices.microphoneTestLevel(55);
    // QPointer is null once the page is deleted; if the page still exists, it must not have taken
    // the level.
    if (micPage) {
        EXPECT_NE(micPage->level()->value(), 55);
    }
}

TEST_F(WizardWalkTest, LeavingTheTestPagesRestoresTheVolumesFoundOnEntering)
{
    // The speaker starts at 70. Muting sets it to 0 and auto-adjust raises the microphone to 100,
    // and both changes must be undone only on leaving the last test page.
    devices.volumes.insert(MediaDeviceType::Speaker, 70);
    openWindow(makeExam({{"2001", "0"}}));
    settleNetwork();
    ASSERT_TRUE(wizard()->audioVC());
    click(wizard()->audioVC()->noSoundButton());
    EXPECT_EQ(devices.volumes.value(MediaDeviceType::Speaker), 0);
    click(wizard()->audioVC()->noButton());

    ASSERT_TRUE(wizard()->micVC());
    elapse(100);
    settleNetwork();
    wizard()->micVC()->autoTjMicVolumnBtn()->click();
    EXPECT_EQ(devices.volumes.value(MediaDeviceType::Microphone), 100);
    click(wizard()->micVC()->noButton());
    // Still within the tests: the changes stand.
    ASSERT_TRUE(wizard()->vedioVC());
    EXPECT_EQ(devices.volumes.value(MediaDeviceType::Speaker), 0);

    click(wizard()->vedioVC()->noButton());
    // Leaving the camera page ends the tests and puts back 70 and 60.
    ASSERT_FALSE(wizard()->vedioVC());
    EXPECT_EQ(devices.volumes.value(MediaDeviceType::Speaker), 70);
    EXPECT_EQ(devices.volumes.value(MediaDeviceType::Microphone), 60);
}

TEST_F(WizardWalkTest, HelpOpensTheTipsOfTheDeviceTestOnScreenAndTheirCloseHidesThem)
{
    openWindow(makeExam({{"2001", "0"}}));
    click(wizard()->audioVC()->noButton());
    // Both the microphone and camera pages are DeviceTestFrames. The lambdas look the page up
    // again at each step because every step shows a new page.
    const std::function<DeviceTestFrame*()> pages[] = {
        [this] { return wizard()->micVC(); },
        [this] { return wizard()->vedioVC(); },
    };
    for (const auto& shown : pages) {
        DeviceTestFrame* page = shown();
        ASSERT_TRUE(page);
        // isVisibleTo(page) judges visibility relative to the page, so the result does not depend
        // on whether the top-level window is shown.
        EXPECT_TRUE(page->tip1View()->isVisibleTo(page));
        EXPECT_FALSE(page->tip2View()->isVisibleTo(page));
        click(wizard()->tipsButton());
        EXPECT_TRUE(page->tip2View()->isVisibleTo(page));
        click(page->tip2View()->findChild<ThreeStateButton*>());
        EXPECT_FALSE(page->tip2View()->isVisibleTo(page));
        // The no button moves to the next page; after the camera page the wizard has left the test
        // pages (checked at 253).
        click(page->noButton());
    }
    EXPECT_FALSE(wizard()->vedioVC());
}

TEST_F(WizardWalkTest, StartAndEndFollowTheExamSettings)
{
    // firstMonitor "1" starts on the speaker page, enableFace "1" with passFace "1" starts on the
    // camera page, both off start on the notice page, and an empty notice skips straight to the
    // entry page.
    struct Case {
        const char* name;
        const char* firstMonitor;
        const char* enableFace;
        const char* passFace;
        const char* notice;
        const char* firstPage;  // "speaker", "camera", "notice", "entry"
    } const cases[] = {
        {"device tests", "1", "0", "0", "<p>n</p>", "speaker"},
        {"camera only", "0", "1", "1", "<p>n</p>", "camera"},
        {"notice first", "0", "0", "0", "<p>n</p>", "notice"},
        {"no notice: entry first", "0", "0", "0", "", "entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto examModel = makeExam({{"2001", "0", 0, c.notice}});
        examModel->examInfoModel->firstMonitor = QString::fromLatin1(c.firstMonitor);
        examModel->examInfoModel->enableFace = QString::fromLatin1(c.enableFace);
        examModel->examInfoModel->passFace = QString::fromLatin1(c.passFace);
        openWindow(examModel);
        // Checks the pages in wizard order and yields "none" when no known page is shown.
        const QString first = wizard()->audioVC() ? "speaker"
                              : wizard()->vedioVC() ? "camera"
                              : wizard()->noticeVC() ? "notice"
                              : wizard()->intoVC() ? "entry"
                                                   : "none";
        EXPECT_EQ(first, QString::fromLatin1(c.firstPage));
        // Destroys this case's window before the next case opens a new one.
        window.reset();
    }
}

TEST_F(WizardWalkTest, FaceStepShowsTheFacePageWithItsState)
{
    auto examModel = makeExam({{"2001", "0"}});
    examModel->commitment = QStringLiteral("1");
    examModel->examInfoModel->firstMonitor = QStringLiteral("0");
    examModel->examInfoModel->enableFace = QStringLiteral("1");
    examModel->examInfoModel->passFace = QStringLiteral("0");
    openWindow(examModel);
    // A formal paper with the pledge turned off goes straight to the face step.
    wizard()->intoCheckWindow(exam->papersModel[0]);
    ASSERT_TRUE(wizard()->faceVC());
    EXPECT_FALSE(wizard()->agreeVC());
    EXPECT_EQ(wizard()->faceVC()->faceState(), "1");
    // A failed validation keeps the face page and hands nothing over; intoSecondPerspective then
    // hands over the formal paper.
    wizard()->validateFailed();
    EXPECT_TRUE(wizard()->faceVC());
    EXPECT_TRUE(examWindow.openings.empty());
    wizard()->intoSecondPerspective();
    ASSERT_EQ(examWindow.openings.size(), 1u);
    EXPECT_EQ(examWindow.openings[0].paper, exam->papersModel[0]);
    examWindow.openings[0].shown();
    EXPECT_FALSE(window->window()->isVisible());
}

TEST_F(WizardWalkTest, APledgeReplyAfterThePageWentChangesNothing)
{
    auto examModel = makeExam({{"2001", "0"}});
    examModel->examInfoModel->firstMonitor = QStringLiteral("0");
    examModel->examInfoModel->enableFace = QStringLiteral("0");
    examModel->examInfoModel->commitmentContent = QStringLiteral("<p>承诺</p>");
    // The pledge request is held without a reply; heldCount reaching 1 shows it is in flight when
    // the window is destroyed. settleNetwork then lets it finish, and no hand-over may follow.
    server.neverAnswer(kPledgePath);
    openWindow(examModel);
    wizard()->intoCheckWindow(exam->papersModel[0]);
    const QPointer<SettingAgreeViewController> pledge = wizard()->agreeVC();
    ASSERT_TRUE(pledge);
    pledge->agreeCheckBtn()->click();
    click(pledge->nextBtn());
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    window.reset();
    settleNetwork();
    EXPECT_TRUE(examWindow.openings.empty());
}

}  // namespace
}  // namespace velmora::test
