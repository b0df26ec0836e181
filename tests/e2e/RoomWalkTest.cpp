// The exam page's room end to end, in the private network namespace of scripts/in-media-netns: the
// stand-in runs its own Janus gateway, the exam page publishes the demo's test-pattern camera, the
// invigilator tool watches it, and the face checks on the published frames (a pattern shows no
// face) end in a stored, reported suspect picture and the "ban" frame on the channel. Without any
// media server the same walk shows the camera itself and reports it the same way.

#include "CaptureChecks.h"
#include "StandinPaths.h"
#include "ProgramPaths.h"

#include "common/S3CheckServer.h"
#include "common/GatewayCall.h"
#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"

#include "CommandFrame.h"
#include "DeploymentWriter.h"
#include "MediaRoomHost.h"
#include "MessagingServer.h"
#include "PageScript.h"
#include "Scenario.h"
#include "Standin.h"
#include "WayInFixture.h"

#include "app/AppDelegate.h"
#include "exam/ClientExamFeatures.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/InterviewViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "models/CosModel.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"
#include "widgets/SurfaceVideoView.h"
#include "widgets/VideoFrameView.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kSalt = QStringLiteral("r00m#S4lt");

// One signed gateway call; the reply's data, empty when it failed.
QJsonObject dataOf(const QString& path, std::optional<QJsonObject> body = {})
{
    test::LateAnswer<QString> t;
    UtilTools::getTimestamp(t.setter());
    if (!t.wait(10s))
        return {};
    const QString url = UtilTools::formatUrl(path, {{QStringLiteral("t"), *t.value()}, {QStringLiteral("clienttype"), QStringLiteral("mac")}});
    const auto reply = test::gatewayReply(body ? HttpMethod::Post : HttpMethod::Get, url, body.value_or(QJsonObject()), 10s);
    return reply.value_or(QJsonObject()).value(QStringLiteral("data")).toObject();
}

// The room client of velmora-demo on a machine without camera or microphone.
std::unique_ptr<platform::RtcEngine> demoEngine()
{
    return std::make_unique<platform::JanusRtcEngine>(platform::JanusEngineOptions{
        QUrl(DeploymentConfig::current().mediaServer), QStringLiteral("videotestsrc is-live=true"),
        QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.2"), QStringLiteral("fakesink sync=false")});
}

// How many distinct colours a coarse sample of the picture holds.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 20)
        for (int x = 0; x < image.width(); x += 20)
            seen.insert(image.pixel(x, y) & 0xf0f0f0);
    return int(seen.size());
}

// Whether the client has sent a frame with this command on the channel.
bool sent(const QList<QJsonObject>& frames, const QString& method, const QString& cmd)
{
    for (const QJsonObject& frame : frames)
        if (frame.value(QStringLiteral("method")).toString() == method
            && frame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString() == cmd)
            return true;
    return false;
}

class RoomWalk : public ::testing::Test {
protected:
    // Whether the stand-in runs its media gateway (which needs the private network namespace).
    virtual bool withMediaServer() const { return true; }

    void SetUp() override
    {
        if (withMediaServer() && qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1"))
            GTEST_SKIP() << "needs the private network namespace of scripts/in-media-netns (root)";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        ASSERT_TRUE(dir.isValid());
        SystemCacheTools::setStorePath(dir.filePath(QStringLiteral("session.ini")));
        SystemCacheTools::removeAllCacheInUserDefault();
        platform::DisplaySleep::setShared(&screenSaver);
        QString error;
        ASSERT_TRUE(store.start(&error)) << error.toStdString();

        auto loaded = standin::Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO),
                                              QDateTime::currentMSecsSinceEpoch(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        scenario = *loaded;
        // The camera is published and checked for faces; the mock paper stays on its countdown.
        QJsonObject settings = scenario.exam.value(QStringLiteral("exam")).toObject();
        settings.insert(QStringLiteral("firstMonitor"), QStringLiteral("1"));
        settings.insert(QStringLiteral("aiRecognition"), QStringLiteral("1"));
        scenario.exam.insert(QStringLiteral("exam"), settings);
        QJsonArray papers = scenario.exam.value(QStringLiteral("papers")).toArray();
        QJsonObject mock = papers.at(1).toObject();
        mock.insert(QStringLiteral("opensAt"), QDateTime::currentMSecsSinceEpoch() + 600000);
        papers.replace(1, mock);
        scenario.exam.insert(QStringLiteral("papers"), papers);

        standin::Standin::Settings standinSettings{scenario, kSalt, 0, 0, dir.filePath(QStringLiteral("state")),
                                                   dir.filePath(QStringLiteral("control.sock")), withMediaServer()};
        server = std::make_unique<standin::Standin>(standinSettings, standin::StandinLog([this](const QString& line) {
                                                        serverLines << line;
                                                    }));
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        ASSERT_EQ(server->media() != nullptr, withMediaServer());
        QObject::connect(&server->messaging(), &standin::MessagingServer::frameReceived,
                         [this](const QJsonObject& frame) { frames << frame; });
        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        standin::DeploymentValues values{server->httpPort(), server->wsPort(), kSalt, {}, {}, store.endpointTemplate()};
        // Without one, nothing listens where the client looks for it.
        values.mediaServer = withMediaServer() ? server->media()->serverUrl().toString() : QStringLiteral("ws://127.0.0.1:1/");
        ASSERT_TRUE(standin::writeDeploymentFile(configPath, values, &error)) << error.toStdString();
        const auto config = DeploymentConfig::load(configPath, &error);
        ASSERT_TRUE(config) << error.toStdString();
        ASSERT_EQ(config->mediaServer, values.mediaServer) << "the client finds the room's gateway in the file";
        DeploymentConfig::setCurrent(*config);

        delegate = std::make_unique<AppDelegate>(AppDelegate::Platform{kiosk, activator, relauncher, settingsPanes});
        delegate->addNoti();
    }

    void TearDown() override
    {
        launcher.reset();
        features.reset();
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone(5000);
        SystemCacheTools::removeAllCacheInUserDefault();
    }

    // Where the wizard leaves the client: logged in, storage credentials given, on the channel.
    void logInAndJoin()
    {
        const QJsonObject profile =
            dataOf(QStringLiteral("examinee/web/examinee/login"),
                   QJsonObject{{"login_name", scenario.loginName}, {"invitation_code", scenario.invitationCode}});
        ASSERT_FALSE(profile.isEmpty()) << serverLines.join('\n').toStdString();
        ASSERT_TRUE(SystemCacheTools::saveUserDefaultInforByDic(profile));
        exam = ExamBaseModel::modelWithDict(dataOf(QStringLiteral("examinee/web/examinee/examInfo")));
        ASSERT_EQ(exam->papersModel.size(), 2);
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        centre.post(QStringLiteral("initCOS"),
                    QVariant::fromValue(CosModel::modelWithDict(dataOf(QStringLiteral("examinee/api/cos/auth")))));
        centre.post(QStringLiteral("initRTMNoti"), QVariant::fromValue(exam->papersModel[1]),
                    dataOf(QStringLiteral("examinee/api/websocket/auth")).toVariantMap());
        ASSERT_TRUE(waitUntil([&] { return server->messaging().authenticatedCount() == 1; }, 10s))
            << serverLines.join('\n').toStdString();
    }

    // Starts the invigilator tool in the stand-in's room, as a user would from the command line.
    void startInvigilator(QProcess& tool, const QStringList& arguments)
    {
        const standin::MediaRoomHost& media = *server->media();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(VELMORA_INVIGILATOR_PATH),
                   QStringList{QStringLiteral("--server"), media.serverUrl().toString(), QStringLiteral("--room"),
                               media.roomId(), QStringLiteral("--token-secret-file"),
                               dir.filePath(QStringLiteral("state/janus-token-secret"))}
                       + arguments);
        ASSERT_TRUE(tool.waitForStarted(5000));
    }

    // Ends a tool started above as a user would with Ctrl-C: it leaves the room and says what it saw.
    static QString endInvigilator(QProcess& tool)
    {
        tool.terminate();
        EXPECT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 30s)) << "the tool leaves when told";
        return QString::fromUtf8(tool.readAll());
    }

    // A link-mic: the invigilator publishes, the stand-in asks, the client shows the invigilator's
    // picture; when the invigilator leaves, the client ends the link with "linkeoff". The tool stays
    // until the test has seen what it needs, however slowly a loaded machine gets there.
    void expectLinkMicShown(InterviewMainWindowController* controller, const QString& screenshot)
    {
        QProcess linked;
        startInvigilator(linked, {QStringLiteral("--user"), QStringLiteral("900"), QStringLiteral("--publish"),
                                  QStringLiteral("--seconds"), QStringLiteral("240")});
        if (HasFatalFailure())
            return;
        // The tool says when it has entered the room and publishes.
        QByteArray said;
        ASSERT_TRUE(waitUntil([&] { return (said += linked.readAll()).contains("entered room"); }, 30s))
            << said.toStdString();
        QString error;
        const auto request = standin::buildCommandFrame(QJsonObject{{"cmd", "linkmic"}, {"params", "900"}},
                                                        scenario.invigilatorId, &error);
        ASSERT_TRUE(request) << error.toStdString();
        ASSERT_EQ(server->messaging().sendToClients(*request), 1);
        EXPECT_TRUE(waitUntil([&] { return sent(frames, QStringLiteral("ack"), QStringLiteral("ok")); }, 30s));
        RaiseHandViewController* panel = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (panel = controller->window()->findChild<RaiseHandViewController*>()) != nullptr; }, 30s));
        EXPECT_TRUE(waitUntil([&] { return panel->mainView()->framesShown() > 10; }, 60s))
            << "the invigilator's picture is shown: " << panel->mainView()->framesShown() << " frames";
        waitUntil([] { return false; }, 500ms);
        // What the screen shows where the view is, over whatever else the window holds.
        VideoFrameView* view = panel->mainView();
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        const QImage onScreen = view->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        onScreen.save(test::screenshotPath(screenshot));
        EXPECT_GT(colours(onScreen), 4) << "the test pattern bars on screen";
        said += endInvigilator(linked).toUtf8();
        EXPECT_TRUE(waitUntil([&] { return sent(frames, QStringLiteral("p2p"), QStringLiteral("linkeoff")); }, 30s))
            << QString::fromUtf8(said).toStdString();
    }

    // The wizard's hand-over of the joined mock paper, to an exam window with the client's features.
    InterviewMainWindowController* handOverWithClientFeatures()
    {
        features = std::make_unique<ClientExamFeatures>(&demoEngine, [this] { return delegate->rtmModel(); });
        launcher = std::make_unique<ExamWindowLauncher>(*features, delegate.get());
        launcher->openExamWindow(exam, exam->papersModel[1], std::make_shared<TRTCModel>());
        // Made once the web engine has started.
        waitUntil([&] { return launcher->window() != nullptr; }, 60s);
        return launcher->window();
    }

    QTemporaryDir dir;
    test::S3CheckServer store{{QStringLiteral("standin-secret-id"), QStringLiteral("standin-secret-key"),
                               QStringLiteral("standin-session-token")}};
    standin::Scenario scenario;
    std::unique_ptr<standin::Standin> server;
    QStringList serverLines;
    QList<QJsonObject> frames;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener settingsPanes;
    platform::FakeDisplaySleep screenSaver;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<ClientExamFeatures> features;
    std::unique_ptr<ExamWindowLauncher> launcher;
    std::shared_ptr<ExamBaseModel> exam;
};

TEST_F(RoomWalk, InvigilatorSeesThePublishedCameraAndTheFacelessPatternIsReported)
{
    logInAndJoin();
    if (HasFatalFailure())
        return;

    InterviewMainWindowController* controller = handOverWithClientFeatures();
    ASSERT_NE(controller, nullptr);
    QWindow* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shown = controller->window()->windowHandle()) && shown->isExposed(); }, 10s));

    // The invigilator tool watches the examinee's camera.
    const QString examinee = server->media()->credentials().value(QStringLiteral("user_id")).toString();
    const QString png = dir.filePath(QStringLiteral("invigilator.png"));
    QProcess invigilator;
    startInvigilator(invigilator, {QStringLiteral("--watch"), examinee, QStringLiteral("--png"), png,
                                   QStringLiteral("--seconds"), QStringLiteral("240")});
    if (HasFatalFailure())
        return;

    // Meanwhile the face checks run on the published frames: 15 bad checks 0.3 s apart, the
    // upload on the pump's next second, the report, then the "ban" frame.
    EXPECT_TRUE(waitUntil([&] { return e2e::banSent(frames); }, 60s))
        << serverLines.join('\n').toStdString() << store.diagnostics().toStdString();
    QByteArray watched;
    EXPECT_TRUE(waitUntil([&] { return (watched += invigilator.readAll()).contains("first frame of"); }, 60s))
        << watched.toStdString();
    const QString said = QString::fromUtf8(watched) + endInvigilator(invigilator);
    EXPECT_EQ(invigilator.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(invigilator.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("size=640x360"))) << said.toStdString();
    const QImage seen(png);
    EXPECT_EQ(seen.size(), QSize(640, 360)) << said.toStdString();
    EXPECT_GT(colours(seen), 4) << "the test pattern's bars, not an empty picture";

    expectLinkMicShown(controller, QStringLiteral("e2e_room_linkmic.png"));
    if (HasFatalFailure())
        return;

    const QJsonObject entry = e2e::firstSuspectReport(dir.filePath(QStringLiteral("state")));
    ASSERT_FALSE(entry.isEmpty()) << serverLines.join('\n').toStdString();
    // The suspect picture is the published frame, not a device camera's.
    e2e::expectStoredSuspectPicture(entry, scenario, store, QSize(640, 360));
}

// The link-mic once the countdown has ended and the exam web page is open in the same window.
TEST_F(RoomWalk, LinkMicShowsTheInvigilatorOverTheOpenExamPage)
{
    const e2e::ScopedEnv webViewModule{"VELMORA_WEBVIEW_MODULE", VELMORA_WEBVIEW_MODULE_PATH};
    ASSERT_TRUE(server->openPaperAfterFirstAsk(QStringLiteral("2002"), 3s));
    logInAndJoin();
    if (HasFatalFailure())
        return;
    InterviewMainWindowController* controller = handOverWithClientFeatures();
    ASSERT_NE(controller, nullptr);
    InterviewViewController* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = controller->interviewVC()) && page->webView(); }, 20s))
        << "the countdown ends in the exam page";
    ASSERT_TRUE(waitUntil(
        [&] { return e2e::pageValue(*page->webView(), QStringLiteral("document.readyState")) == QStringLiteral("complete"); },
        30s))
        << "the exam page loads";

    expectLinkMicShown(controller, QStringLiteral("e2e_room_linkmic_page.png"));
}

// No media server at all: the exam page shows the camera and the face checks run on it, so a
// faceless camera still ends in a stored, reported suspect picture and the "ban" frame.
class NoMediaServerWalk : public RoomWalk {
protected:
    bool withMediaServer() const override { return false; }
    void SetUp() override
    {
        // The demo's devices: a test-pattern camera where the machine has none.
        platform::DeviceManager::setShared(&devices);
        RoomWalk::SetUp();
    }
    void TearDown() override
    {
        RoomWalk::TearDown();
        platform::DeviceManager::setShared(nullptr);
    }

    platform::LinuxDeviceManager devices{platform::LinuxDeviceManager::Options{.standInDevices = true}};
};

TEST_F(NoMediaServerWalk, TheCameraIsShownAndAFacelessCameraIsReported)
{
    logInAndJoin();
    if (HasFatalFailure())
        return;
    InterviewMainWindowController* controller = handOverWithClientFeatures();
    ASSERT_NE(controller, nullptr);

    EXPECT_TRUE(waitUntil([&] { return e2e::banSent(frames); }, 40s))
        << serverLines.join('\n').toStdString() << store.diagnostics().toStdString();
    const QJsonObject entry = e2e::firstSuspectReport(dir.filePath(QStringLiteral("state")));
    ASSERT_FALSE(entry.isEmpty()) << serverLines.join('\n').toStdString();
    e2e::expectStoredSuspectPicture(entry, scenario, store, QSize(640, 360));

    const auto* preview = controller->window()->findChild<SurfaceVideoView*>(QStringLiteral("myVideoView"));
    ASSERT_NE(preview, nullptr);
    EXPECT_GT(preview->framesShown(), 10);
    EXPECT_GT(colours(preview->frame()), 4) << "the test pattern's bars in the preview";
}

}  // namespace
}  // namespace velmora
