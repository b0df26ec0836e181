#pragma once

// What the walks from the login through the device-check wizard into the exam window share.

#include "PageScript.h"
#include "WayInFixture.h"
#include "TestPaths.h"
#include "ProgramPaths.h"

#include "CommandFrame.h"
#include "ControlClient.h"
#include "FaceCheckEndpoints.h"

#include "common/S3CheckServer.h"
#include "devices/PrivatePulseServer.h"
#include "exam/ExamHost.h"
#include "exam/ExamWebViewModule.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/InterviewViewController.h"
#include "exam/FakeExamFeatures.h"
#include "exam/SettingDjsViewController.h"
#include "login/ExamWindowOpener.h"
#include "login/FirstCheckWindowController.h"
#include "login/MainCheckViewController.h"
#include "login/SettingFaceCheckViewController.h"
#include "models/CosModel.h"
#include "models/TRTCModel.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "widgets/VideoFrameView.h"
#include "widgets/prompts/PopWindowController2.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBrowser>

#include <functional>

namespace velmora::e2e {

// Where the wizard hands the joined paper: the exam window as the client opens it, made when the
// wizard begins (its host, the delegate, comes with the launch). Counts the hand-overs.
class ExamWindowHandOver final : public ExamWindowOpener {
public:
    using HostSource = std::function<ExamHost*()>;
    explicit ExamWindowHandOver(HostSource host) : m_host(std::move(host)) {}

    void prepareExamWindow() override { made().prepareExamWindow(); }
    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room, std::function<void()> shown) override
    {
        ++handOvers;
        made().openExamWindow(std::move(exam), std::move(paper), std::move(room), std::move(shown));
    }
    InterviewMainWindowController* window() const { return launcher ? launcher->window() : nullptr; }
    // The exam page's room and captures: logged starts only, unless a walk gives the client's own
    // before the wizard begins.
    void useFeatures(std::unique_ptr<ExamFeatureFactory> features) { m_features = std::move(features); }

    int handOvers = 0;

private:
    ExamWindowLauncher& made()
    {
        if (!launcher)
            launcher = std::make_unique<ExamWindowLauncher>(*m_features, m_host());
        return *launcher;
    }

    HostSource m_host;
    std::unique_ptr<ExamFeatureFactory> m_features = std::make_unique<FakeExamFeatures>();

public:
    // Gone before the features it uses.
    std::unique_ptr<ExamWindowLauncher> launcher;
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
        platform::DisplaySleep::setShared(&screenSaver);
        WayInTest::SetUp();
        // The exam page opens only when a walk means to reach it.
        ASSERT_NO_FATAL_FAILURE(openMockExamIn(1h));
        deviceCheck = std::make_unique<FirstCheckWindowController>(examWindow);
        examHandOff = deviceCheck.get();
    }
    void TearDown() override
    {
        // The exam window before its host.
        examWindow.launcher.reset();
        WayInTest::TearDown();
        deviceCheck.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DeviceManager::setShared(nullptr);
        demoDevices.reset();
    }

    // The mock paper's exam opens that long after the exam window first asks for it, however long
    // the walk took to get there; the window counts down to it.
    void openMockExamIn(std::chrono::milliseconds after)
    {
        ASSERT_TRUE(server->openPaperAfterFirstAsk(QStringLiteral("2002"), after));
    }

    // Environment check, login page, login: as an examinee does it.
    void logIn()
    {
        ASSERT_NO_FATAL_FAILURE(openLoginPage());
        auto* page = qobject_cast<LoginViewController*>(login->contentView());
        type(page->phoneText(), server->scenario().loginName);
        ASSERT_NO_FATAL_FAILURE(finishLogIn());
    }

    // The client launched, through the environment check, on the login page.
    void openLoginPage()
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
    }

    // The invitation code typed and the login sent, with the login name already in its field.
    void finishLogIn()
    {
        auto* page = qobject_cast<LoginViewController*>(login->contentView());
        type(page->yqmText(), server->scenario().invitationCode);
        click(page->loginBtn());
        ASSERT_TRUE(waitUntil([&] { return deviceCheck->examModel() != nullptr; }, 20s)) << diagnostics();
    }

    MainCheckViewController* wizard() const { return deviceCheck->mainVC(); }

    // The device-check window once it is on screen.
    void awaitWizardWindow()
    {
        window = deviceCheck->window();
        ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10s))
            << "the device-check window never appeared";
    }

    // Saves the window under the name when the walk takes screenshots of its pages.
    void shoot(const QString& name, bool screenshots)
    {
        if (screenshots)
            saveWindow(window, name);
    }

    // Speaker, microphone and camera tests, each answered as soon as the test proves the device.
    void passDeviceTests(bool screenshots)
    {
        const std::chrono::milliseconds soundWait = soundServer.isEmpty() ? 10s : 1s;
        ASSERT_NE(wizard()->audioVC(), nullptr) << "the exam starts with the device tests";
        shoot(QStringLiteral("4_speaker"), screenshots);
        answer(wizard()->audioVC()->okButton(), wizard()->audioVC()->noButton(), soundWait);

        ASSERT_TRUE(waitUntil([&] { return wizard()->micVC() != nullptr; }));
        shoot(QStringLiteral("5_microphone"), screenshots);
        answer(wizard()->micVC()->okButton(), wizard()->micVC()->noButton(), soundWait);

        ASSERT_TRUE(waitUntil([&] { return wizard()->vedioVC() != nullptr; }));
        auto* camera = wizard()->vedioVC();
        EXPECT_TRUE(waitUntil([&] { return camera->vedioShowView()->framesShown() >= 3; }, 15s))
            << "the test-pattern camera shows no picture";
        shoot(QStringLiteral("6_camera"), screenshots);
        answer(camera->okButton(), camera->noButton(), 1s);
    }

    // On the entry page once the mock paper can be joined.
    ThreeStateButton* awaitMockPaper()
    {
        if (!waitUntil([&] { return wizard()->intoVC() != nullptr; }))
            return nullptr;
        ThreeStateButton* mockButton = wizard()->intoVC()->joinSimulationInterviewBtn();
        return waitUntil([&] { return mockButton->obj().isValid(); }, 10s) ? mockButton : nullptr;
    }

    // Through the device tests and the notice, then the mock paper joined.
    void joinTheMockPaper()
    {
        ASSERT_NO_FATAL_FAILURE(passDeviceTests(false));
        ASSERT_TRUE(waitUntil([&] { return wizard()->noticeVC() != nullptr; }));
        click(wizard()->noticeVC()->nextBtn());
        ThreeStateButton* mockButton = awaitMockPaper();
        ASSERT_NE(mockButton, nullptr) << diagnostics();
        click(mockButton);
    }

    // The pledge accepted: the box, then next.
    void acceptPledge(bool screenshots)
    {
        ASSERT_TRUE(waitUntil([&] { return wizard()->agreeVC() != nullptr; }, 20s)) << diagnostics();
        auto* pledge = wizard()->agreeVC();
        EXPECT_FALSE(pledge->nextBtn()->buttonEnabled());
        click(pledge->agreeCheckBtn());
        EXPECT_TRUE(pledge->nextBtn()->buttonEnabled());
        shoot(QStringLiteral("9_pledge"), screenshots);
        click(pledge->nextBtn());
    }

    // The joined mock paper opened the exam window, once, and the device-check window went. The
    // client's own room fills the room model as it starts.
    void expectOneHandOver(bool roomStarts = false)
    {
        ASSERT_TRUE(waitUntil([&] { return examWindow.window() != nullptr; }, 20s)) << diagnostics();
        QCoreApplication::processEvents();
        ASSERT_EQ(examWindow.handOvers, 1);
        InterviewMainWindowController* exam = examWindow.window();
        EXPECT_EQ(exam->examModel, deviceCheck->examModel());
        ASSERT_NE(exam->paperModel, nullptr);
        EXPECT_EQ(exam->paperModel->paperId, QStringLiteral("2002"));
        ASSERT_NE(exam->trtcModel, nullptr);
        if (!roomStarts) {
            EXPECT_TRUE(exam->trtcModel->channelId.isEmpty()) << "the room model is new and empty";
        }
        EXPECT_TRUE(ExamWebViewModule::isWarm()) << "the web engine started before the exam window was made";
        QWidget* examScreen = exam->window();
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }, 10s)) << "the device-check window hides";
        EXPECT_FALSE(window.isNull()) << "hidden, not closed";
        EXPECT_TRUE(examScreen->windowHandle() && examScreen->windowHandle()->isExposed())
            << "the device-check window went before the exam window was on screen";
        ASSERT_TRUE(waitUntil([&] { return exam->interviewVC() && exam->interviewVC()->djsVC(); }, 5s))
            << "the exam window sets up its countdown page";
        EXPECT_EQ(delegate->window(), examScreen) << "alerts open on the exam window";
        EXPECT_EQ(exam->cou_type(), 301) << "the sample exam does not lock the screen";
        EXPECT_TRUE(alerts.isEmpty()) << diagnostics();
    }

    // In the exam window: the countdown to the paper's opening, then the stand-in's sample exam
    // page, which takes the login token through the bridge.
    void walkCountdownToTheExamPage()
    {
        InterviewMainWindowController* exam = examWindow.window();
        QWidget* examScreen = exam->window();
        InterviewViewController* page = exam->interviewVC();
        ASSERT_TRUE(waitUntil([&] { return page->djsVC()->tickerRunning(); }, 5s)) << diagnostics();
        // Ticks come every 0.8 s; the bound holds on a loaded machine and stays inside the countdown.
        ASSERT_TRUE(waitUntil([&] { return page->djsVC()->secondText() != QLatin1String("00"); }, 8s))
            << "a tick shows the time left";
        EXPECT_EQ(examScreen->geometry(), examScreen->screen()->geometry()) << "the exam window covers the screen";
        EXPECT_FALSE(page->djsVC()->nextBtn()->isVisible()) << "no way into the exam before its time";
        EXPECT_FALSE(page->djsVC()->agreeCheckBtn()->isVisible());
        ThreeStateButton* closeControl = exam->closeControl();
        ASSERT_NE(closeControl, nullptr);
        EXPECT_TRUE(closeControl->isVisible());
        saveScreen(QStringLiteral("exam_1_countdown"));

        // The header's close control: the exit sheet over the countdown; cancel keeps the exam.
        click(closeControl);
        ASSERT_TRUE(waitUntil([&] { return exam->exitSheet() && exam->exitSheet()->dialog()->isVisible(); }, 5s));
        saveScreen(QStringLiteral("exam_1_exit_sheet"));
        auto* sheet = qobject_cast<PopWindowController2*>(exam->exitSheet());
        ASSERT_NE(sheet, nullptr);
        sheet->cancelBtnClick();
        EXPECT_TRUE(waitUntil([&] { return !exam->exitSheet(); }, 5s));
        EXPECT_TRUE(examScreen->isVisible());

        ASSERT_TRUE(waitUntil([&] { return page->webView() != nullptr; }, kExamOpensIn + 30s)) << diagnostics();
        ExamWebView& view = *page->webView();
        ASSERT_TRUE(waitUntil([&] { return pageValue(view, QStringLiteral("sampleExam.state.hasToken")).toBool(); }, 30s))
            << "the sample page never got its token\n" << diagnostics();
        EXPECT_EQ(view.url(), page->examUrl());
        EXPECT_EQ(view.url().fragment(), QStringLiteral("/quize/2002/1"));
        EXPECT_EQ(pageValue(view, QStringLiteral("sampleExam.state.exam.title")).toString(), QStringLiteral("本地演示考试"));
        saveScreen(QStringLiteral("exam_2_page"));
    }

    // Sends a command file of the stand-in as an invigilator does; it reaches the examinee.
    void sendCommand(const char* file)
    {
        QString error;
        const auto command = standin::readCommandArgument(
            QStringLiteral(VELMORA_SOURCE_DIR "/tools/standin/commands/") + QLatin1String(file), &error);
        ASSERT_TRUE(command) << error.toStdString();
        standin::ControlClient sender;
        std::optional<QJsonObject> reply;
        QObject::connect(&sender, &standin::ControlClient::finished, [&](const QJsonObject& answer) { reply = answer; });
        sender.send(server->controlSocketPath(), *command);
        ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }, 10s));
        ASSERT_EQ(reply->value(QStringLiteral("delivered")).toInt(), 1) << diagnostics();
    }

    // "reanswer" and at once "forceover" from the stand-in's command sender, as an invigilator sends
    // them: the reloaded page submits, the client says so and quits once the alert has counted down.
    void forceTheSubmit()
    {
        ExamWebView& view = *examWindow.window()->interviewVC()->webView();
        ASSERT_NO_FATAL_FAILURE(sendCommand("reanswer.json"));
        ASSERT_NO_FATAL_FAILURE(sendCommand("forceover.json"));

        ASSERT_TRUE(waitUntil([&] { return pageValue(view, QStringLiteral("sampleExam.state.forced")).toBool(); }, 10s))
            << diagnostics();
        ASSERT_TRUE(waitUntil([&] { return alerts.contains(QStringLiteral("您已被强制交卷")); }, 5s)) << diagnostics();
        saveScreen(QStringLiteral("exam_3_forced_submit"));
        EXPECT_EQ(exits, 0);
        EXPECT_TRUE(waitUntil([&] { return exits == 1; }, 15s)) << "the alert quits the client after its countdown";
    }

    // OK once the test proves the device within the time, else skip.
    static void answer(ThreeStateButton* ok, ThreeStateButton* skip, std::chrono::milliseconds within)
    {
        click(waitUntil([ok] { return ok->buttonEnabled(); }, within) ? ok : skip);
    }

    // How long the exam window counts down once a walk lets the paper open: long enough for the
    // countdown's checks on a loaded machine.
    static constexpr std::chrono::seconds kExamOpensIn{15};

    test::PrivatePulseServer pulse;
    QString soundServer;
    std::unique_ptr<platform::LinuxDeviceManager> demoDevices;
    platform::FakeDisplaySleep screenSaver;
    ScopedEnv webViewModule{"VELMORA_WEBVIEW_MODULE", VELMORA_WEBVIEW_MODULE_PATH};
    ExamWindowHandOver examWindow{[this]() -> ExamHost* { return delegate.get(); }};
    std::unique_ptr<FirstCheckWindowController> deviceCheck;
    QPointer<QWidget> window;
};

}  // namespace velmora::e2e
