// The way on from the login, end to end on a real X server: the device-check window on the demo
// devices, the notice, the entry page joining a paper against the stand-in (messaging channel and
// object storage), the pledge, and the hand-over to the exam window.

#include "WayInFixture.h"

#include "devices/PrivatePulseServer.h"
#include "login/ExamWindowOpener.h"
#include "login/FirstCheckWindowController.h"
#include "login/MainCheckViewController.h"
#include "models/CosModel.h"
#include "models/TRTCModel.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "widgets/VideoFrameView.h"

#include <QCheckBox>
#include <QTextBrowser>

namespace velmora::e2e {
namespace {

// Where the wizard hands the joined paper: records it.
class RecordingExamWindow final : public ExamWindowOpener {
public:
    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room) override
    {
        exams.push_back(std::move(exam));
        papers.push_back(std::move(paper));
        rooms.push_back(std::move(room));
    }
    std::vector<std::shared_ptr<ExamBaseModel>> exams;
    std::vector<std::shared_ptr<ExamBasePapersModel>> papers;
    std::vector<std::shared_ptr<TRTCModel>> rooms;
};

class WizardWayTest : public WayInTest {
protected:
    void SetUp() override
    {
        // Sound goes to a server of the test's own when one can be started; the walk goes on
        // without one (the sound tests are then skipped, as an examinee may).
        soundServer = pulse.start();
        demoDevices = std::make_unique<platform::LinuxDeviceManager>(
            platform::LinuxDeviceManager::Options{.standInDevices = true});
        platform::DeviceManager::setShared(demoDevices.get());
        WayInTest::SetUp();
        deviceCheck = std::make_unique<FirstCheckWindowController>(examWindow);
        examHandOff = deviceCheck.get();
    }
    void TearDown() override
    {
        WayInTest::TearDown();
        deviceCheck.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DeviceManager::setShared(nullptr);
        demoDevices.reset();
    }

    // Environment check, login page, login: as an examinee does it.
    void logIn()
    {
        launchClient();
        deviceCheck->setHost(delegate.get());
        QPointer<QWidget> window = login->window();
        ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10s));
        auto* check = qobject_cast<CheckViewController*>(login->contentView());
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(waitUntil([&] { return check->joinedBtn()->buttonEnabled() && check->joinedBtn()->isVisible(); }, 30s))
            << "the check did not pass: " << rowsOf(*check).toStdString() << "\n" << diagnostics();
        click(check->joinedBtn());
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginViewController*>(login->contentView()) != nullptr; }));
        auto* page = qobject_cast<LoginViewController*>(login->contentView());
        type(page->phoneText(), server->scenario().loginName);
        type(page->yqmText(), server->scenario().invitationCode);
        click(page->loginBtn());
        ASSERT_TRUE(waitUntil([&] { return deviceCheck->examModel() != nullptr; }, 20s)) << diagnostics();
    }

    MainCheckViewController* wizard() const { return deviceCheck->mainVC(); }

    // OK once the test proves the device within the time, else skip.
    static void answer(ThreeStateButton* ok, ThreeStateButton* skip, std::chrono::milliseconds within)
    {
        click(waitUntil([ok] { return ok->buttonEnabled(); }, within) ? ok : skip);
    }

    test::PrivatePulseServer pulse;
    QString soundServer;
    std::unique_ptr<platform::LinuxDeviceManager> demoDevices;
    RecordingExamWindow examWindow;
    std::unique_ptr<FirstCheckWindowController> deviceCheck;
};

TEST_F(WizardWayTest, WalksTheWizardToTheHandOver)
{
    logIn();
    QPointer<QWidget> window = deviceCheck->window();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10s))
        << "the device-check window never appeared";
    EXPECT_FALSE(login->window()->isVisible());
    const std::chrono::milliseconds soundWait = soundServer.isEmpty() ? 10s : 1s;

    ASSERT_NE(wizard()->audioVC(), nullptr) << "the sample exam starts with the device tests";
    saveWindow(window, QStringLiteral("4_speaker"));
    answer(wizard()->audioVC()->okButton(), wizard()->audioVC()->noButton(), soundWait);

    ASSERT_TRUE(waitUntil([&] { return wizard()->micVC() != nullptr; }));
    saveWindow(window, QStringLiteral("5_microphone"));
    answer(wizard()->micVC()->okButton(), wizard()->micVC()->noButton(), soundWait);

    ASSERT_TRUE(waitUntil([&] { return wizard()->vedioVC() != nullptr; }));
    auto* camera = wizard()->vedioVC();
    EXPECT_TRUE(waitUntil([&] { return camera->vedioShowView()->framesShown() >= 3; }, 15s))
        << "the test-pattern camera shows no picture";
    saveWindow(window, QStringLiteral("6_camera"));
    answer(camera->okButton(), camera->noButton(), 1s);

    // The formal paper's notice: its text shown, its script not run, its link not followed.
    ASSERT_TRUE(waitUntil([&] { return wizard()->noticeVC() != nullptr; }));
    auto* notice = wizard()->noticeVC();
    ASSERT_NE(notice->webView(), nullptr);
    EXPECT_TRUE(notice->webView()->isVisible());
    const QString noticeText = notice->webView()->toPlainText();
    EXPECT_TRUE(noticeText.contains(QStringLiteral("正式考试须知"))) << noticeText.toStdString();
    EXPECT_TRUE(noticeText.contains(QStringLiteral("考试说明")));
    EXPECT_FALSE(noticeText.contains(QStringLiteral("脚本运行了")));
    saveWindow(window, QStringLiteral("7_notice"));
    click(notice->nextBtn());

    // The entry page: the mock paper is open, the formal one counts down; the mock paper is joined.
    ASSERT_TRUE(waitUntil([&] { return wizard()->intoVC() != nullptr; }));
    auto* entry = wizard()->intoVC();
    ThreeStateButton* mockButton = entry->joinSimulationInterviewBtn();
    ASSERT_TRUE(waitUntil([&] { return mockButton->obj().isValid(); }, 10s)) << diagnostics();
    ASSERT_TRUE(waitUntil([&] { return entry->joinFormalInterviewBtn()->text().contains(QStringLiteral("分")); }, 5s))
        << "the formal paper counts down: " << entry->joinFormalInterviewBtn()->text().toStdString();
    saveWindow(window, QStringLiteral("8_entry"));
    click(mockButton);

    ASSERT_TRUE(waitUntil([&] { return wizard()->agreeVC() != nullptr; }, 20s)) << diagnostics();
    EXPECT_TRUE(waitUntil([&] { return serverLines.contains(QStringLiteral("ws <- auth accepted")); }, 10s))
        << "the messaging channel is logged in\n" << diagnostics();
    const auto storage = delegate->cosModel();
    ASSERT_NE(storage, nullptr) << "the object storage is configured";
    EXPECT_EQ(storage->bucket, QStringLiteral("velmora-local"));

    // The pledge: the box, then next; the stand-in records the report.
    auto* pledge = wizard()->agreeVC();
    ASSERT_NE(pledge->webView(), nullptr);
    EXPECT_TRUE(pledge->webView()->isVisible());
    EXPECT_FALSE(pledge->webView()->toPlainText().contains(QStringLiteral("脚本运行了")));
    EXPECT_FALSE(pledge->nextBtn()->buttonEnabled());
    click(pledge->agreeCheckBtn());
    EXPECT_TRUE(pledge->nextBtn()->buttonEnabled());
    saveWindow(window, QStringLiteral("9_pledge"));
    click(pledge->nextBtn());

    ASSERT_TRUE(waitUntil([&] { return !examWindow.papers.empty(); }, 20s)) << diagnostics();
    QCoreApplication::processEvents();
    ASSERT_EQ(examWindow.papers.size(), 1u);
    EXPECT_EQ(examWindow.exams[0], deviceCheck->examModel());
    ASSERT_NE(examWindow.papers[0], nullptr);
    EXPECT_EQ(examWindow.papers[0]->paperId, QStringLiteral("2002"));
    ASSERT_NE(examWindow.rooms[0], nullptr);
    EXPECT_TRUE(examWindow.rooms[0]->channelId.isEmpty()) << "the room model is new and empty";
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "the device-check window hides";
    EXPECT_FALSE(window.isNull()) << "hidden, not closed";
    EXPECT_TRUE(alerts.isEmpty()) << diagnostics();
    saveScreen(QStringLiteral("10_after_wizard"));
}

}  // namespace
}  // namespace velmora::e2e
