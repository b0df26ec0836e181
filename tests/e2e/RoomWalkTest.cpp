// The exam page's room end to end, in the private network namespace of scripts/in-media-netns: the
// stand-in runs its own Janus gateway, the exam page publishes the demo's test-pattern camera, the
// invigilator tool watches it, and the face checks on the published frames (a pattern shows no
// face) end in a stored, reported suspect picture and the "ban" frame on the channel.

#include "CaptureChecks.h"

#include "common/S3CheckServer.h"
#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"

#include "CommandFrame.h"
#include "DeploymentWriter.h"
#include "MediaRoomHost.h"
#include "MessagingServer.h"
#include "Scenario.h"
#include "Standin.h"
#include "WayInFixture.h"

#include "app/AppDelegate.h"
#include "exam/ClientExamFeatures.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/InterviewViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "models/CosModel.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"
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
    std::optional<QJsonObject> reply;
    UtilTools::getTimestamp([&](const QString& t) {
        const QString url = UtilTools::formatUrl(path, {{QStringLiteral("t"), t}, {QStringLiteral("clienttype"), QStringLiteral("mac")}});
        auto done = [&](const QJsonValue& value) { reply = value.toObject(); };
        auto fail = [&](const NetError&) { reply = QJsonObject(); };
        if (body)
            NetRequestClass::NetRequestPOST(url, *body, done, fail, fail);
        else
            NetRequestClass::NetRequestGET(url, {}, done, fail, fail);
    });
    waitUntil([&] { return reply.has_value(); }, 10s);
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
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1"))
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
                                                   dir.filePath(QStringLiteral("control.sock")), true};
        server = std::make_unique<standin::Standin>(standinSettings, standin::StandinLog([this](const QString& line) {
                                                        serverLines << line;
                                                    }));
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        ASSERT_NE(server->media(), nullptr);
        QObject::connect(&server->messaging(), &standin::MessagingServer::frameReceived,
                         [this](const QJsonObject& frame) { frames << frame; });
        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        standin::DeploymentValues values{server->httpPort(), server->wsPort(), kSalt, {}, {}, store.endpointTemplate()};
        values.mediaServer = server->media()->serverUrl().toString();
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

    // A link-mic: the invigilator publishes, the stand-in asks, the client shows the invigilator's
    // picture; when the invigilator leaves, the client ends the link with "linkeoff".
    void expectLinkMicShown(InterviewMainWindowController* controller, const QString& screenshot)
    {
        QProcess linked;
        startInvigilator(linked, {QStringLiteral("--user"), QStringLiteral("900"), QStringLiteral("--publish"),
                                  QStringLiteral("--seconds"), QStringLiteral("12")});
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
        EXPECT_TRUE(waitUntil([&] { return sent(frames, QStringLiteral("ack"), QStringLiteral("ok")); }, 5s));
        RaiseHandViewController* panel = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (panel = controller->window()->findChild<RaiseHandViewController*>()) != nullptr; }, 5s));
        EXPECT_TRUE(waitUntil([&] { return panel->mainView()->framesShown() > 10; }, 15s))
            << "the invigilator's picture is shown: " << panel->mainView()->framesShown() << " frames";
        waitUntil([] { return false; }, 500ms);
        // What the screen shows where the view is, over whatever else the window holds.
        VideoFrameView* view = panel->mainView();
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        const QImage onScreen = view->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        onScreen.save(test::screenshotPath(screenshot));
        EXPECT_GT(colours(onScreen), 4) << "the test pattern bars on screen";
        ASSERT_TRUE(waitUntil([&] { return linked.state() == QProcess::NotRunning; }, 30s));
        EXPECT_TRUE(waitUntil([&] { return sent(frames, QStringLiteral("p2p"), QStringLiteral("linkeoff")); }, 10s))
            << QString::fromUtf8(said + linked.readAll()).toStdString();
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
                                   QStringLiteral("--seconds"), QStringLiteral("15")});
    if (HasFatalFailure())
        return;

    // Meanwhile the face checks run on the published frames: 15 bad checks 0.3 s apart, the
    // upload on the pump's next second, the report, then the "ban" frame.
    EXPECT_TRUE(waitUntil([&] { return e2e::banSent(frames); }, 40s))
        << serverLines.join('\n').toStdString() << store.diagnostics().toStdString();
    ASSERT_TRUE(waitUntil([&] { return invigilator.state() == QProcess::NotRunning; }, 40s));
    const QString said = QString::fromUtf8(invigilator.readAll());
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
    ASSERT_TRUE(server->setPaperOpensAt(QStringLiteral("2002"), QDateTime::currentMSecsSinceEpoch() + 3000));
    logInAndJoin();
    if (HasFatalFailure())
        return;
    InterviewMainWindowController* controller = handOverWithClientFeatures();
    ASSERT_NE(controller, nullptr);
    InterviewViewController* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = controller->interviewVC()) && page->webView(); }, 20s))
        << "the countdown ends in the exam page";
    // One question at a time; a reply may come after the wait, so it writes to shared state.
    const auto readyState = std::make_shared<QString>();
    const auto asking = std::make_shared<bool>(false);
    ASSERT_TRUE(waitUntil([&] {
        if (!*asking) {
            *asking = true;
            page->webView()->evaluateJavaScript(QStringLiteral("document.readyState"),
                                                [readyState, asking](const QVariant& state, const QString&) {
                                                    *readyState = state.toString();
                                                    *asking = false;
                                                });
        }
        return *readyState == QStringLiteral("complete");
    }, 30s)) << "the exam page loads";

    expectLinkMicShown(controller, QStringLiteral("e2e_room_linkmic_page.png"));
}

}  // namespace
}  // namespace velmora
