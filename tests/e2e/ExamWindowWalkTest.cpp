// The exam window end to end on a real X server: from the wizard's hand-over to a forced submit.
// The client is logged in and on the messaging channel as after the wizard; the stand-in serves
// the countdown, the sample exam page and the invigilator's command.

#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"

#include "CommandFrame.h"
#include "DeploymentWriter.h"
#include "MessagingServer.h"
#include "Scenario.h"
#include "Standin.h"

#include "app/AppDelegate.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/InterviewViewController.h"
#include "exam/LoggingExamFeatures.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"
#include "widgets/UiTheme.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kSalt = QStringLiteral("walk#S4lt");
// SetUp moves the mock paper's opening to this many ms after its own start, and the test waits up
// to this plus 5000 ms for the exam page, so with 4000 it waits up to 9 s.
constexpr qint64 kOpensInMs = 4000;

// Grabs the whole screen, window id 0, into a PNG in the screenshot folder. A failed ASSERT here
// returns only from this helper, not from the test.
void saveScreen(const QString& name)
{
    // A predicate that is never true makes this a fixed 400 ms pause before the grab.
    waitUntil([] { return false; }, 400ms);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPixmap shot = screen->grabWindow(0);
    ASSERT_FALSE(shot.isNull());
    const QString path = test::screenshotPath(QStringLiteral("e2e_exam_") + name + QStringLiteral(".png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

// One signed gateway call, answered before it returns.
std::optional<QJsonObject> call(const QString& path, QMap<QString, QString> args, std::optional<QJsonObject> body = {})
{
    // `reply` stays empty when either failure callback runs or no answer comes within 10 s, so
    // callers see nullopt in both cases.
    std::optional<QJsonObject> reply;
    bool failed = false;
    // The timestamp goes into `args` as "t" before `formatUrl` builds the URL from them, so each
    // call carries a fresh one.
    UtilTools::getTimestamp([&](const QString& t) {
        args.insert(QStringLiteral("t"), t);
        const QString url = UtilTools::formatUrl(path, args);
        auto done = [&](const QJsonValue& value) { reply = value.toObject(); };
        auto fail = [&](const NetError&) { failed = true; };
        // A body makes the call a POST. Without one it is a GET with no extra parameters.
        if (body)
            NetRequestClass::NetRequestPOST(url, *body, done, fail, fail);
        else
            NetRequestClass::NetRequestGET(url, {}, done, fail, fail);
    });
    // Returns once either callback has run, or after 10 s.
    waitUntil([&] { return reply.has_value() || failed; }, 10s);
    return reply;
}

class ExamWindowWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The exam window and the screenshots need a real X server, so any other Qt platform stops
        // the test here.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        qputenv("VELMORA_WEBVIEW_MODULE", VELMORA_WEBVIEW_MODULE_PATH);
        ASSERT_TRUE(dir.isValid());
        // Session storage goes to a file in the temporary directory and is emptied, so no login
        // from an earlier run is read.
        SystemCacheTools::setStorePath(dir.filePath(QStringLiteral("session.ini")));
        SystemCacheTools::removeAllCacheInUserDefault();
        platform::DisplaySleep::setShared(&screenSaver);

        QString error;
        // The scenario's times are taken relative to now.
        auto scenario = standin::Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO),
                                                QDateTime::currentMSecsSinceEpoch(), &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        // The mock paper opens a few seconds from now, so the countdown shows and then ends.
        QJsonArray papers = scenario->exam.value(QStringLiteral("papers")).toArray();
        // Index 1 is the mock paper, the same one `logInAndJoin` later hands over as
        // `papersModel[1]`.
        QJsonObject mock = papers.at(1).toObject();
        // For example, if SetUp runs at time T, the paper opens at T + 4000 ms, long enough for
        // the countdown to show and tick first.
        mock.insert(QStringLiteral("opensAt"), QDateTime::currentMSecsSinceEpoch() + kOpensInMs);
        papers.replace(1, mock);
        scenario->exam.insert(QStringLiteral("papers"), papers);
        // The ports the client should use are read back with `httpPort()` and `wsPort()` after
        // `start`, not taken from these settings.
        standin::Standin::Settings settings{*scenario, kSalt, 0, 0, dir.filePath(QStringLiteral("state")),
                                            dir.filePath(QStringLiteral("control.sock"))};
        server = std::make_unique<standin::Standin>(settings, standin::StandinLog([this](const QString& line) {
                                                        serverLines << line;
                                                    }));
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        ASSERT_TRUE(standin::writeDeploymentFile(
            configPath, standin::DeploymentValues{server->httpPort(), server->wsPort(), kSalt, {}, {}, {}}, &error));
        const auto config = DeploymentConfig::load(configPath, &error);
        ASSERT_TRUE(config) << error.toStdString();
        DeploymentConfig::setCurrent(*config);

        ui::applyDefaultFont(*qApp);
        // The delegate gets the fake platform pieces. The exit handler only counts exits, so the
        // test can see the quit without the process ending.
        delegate = std::make_unique<AppDelegate>(AppDelegate::Platform{kiosk, activator, relauncher, settingsPanes});
        delegate->setExitHandler([this] { ++exits; });
        delegate->addNoti();
        // Each alert's "content" is recorded for the forced-submit check.
        alertObserver = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_alertString"),
            [this](const Notification& n) { alerts << n.userInfo.value(QStringLiteral("content")).toString(); });
    }

    // The launcher goes before the delegate it was given a raw pointer to. Deferred deletes and
    // pool work are then flushed, so nothing runs after the fixture is gone.
    void TearDown() override
    {
        launcher.reset();
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone(5000);
        SystemCacheTools::removeAllCacheInUserDefault();
    }

    // Where the wizard leaves the client: logged in, the exam described, on the channel.
    void logInAndJoin()
    {
        const standin::Scenario& scenario = server->scenario();
        const auto login = call(QStringLiteral("examinee/web/examinee/login"), {{"clienttype", "mac"}},
                                QJsonObject{{"login_name", scenario.loginName}, {"invitation_code", scenario.invitationCode}});
        // The gateway reports success in the body's "code" field as 200.
        ASSERT_TRUE(login && login->value("code").toInt() == 200) << serverLines.join('\n').toStdString();
        // The login data and phone are stored as the wizard would leave them, so later calls and
        // the client find them.
        ASSERT_TRUE(SystemCacheTools::saveUserDefaultInforByDic(login->value("data").toObject()));
        SystemCacheTools::saveUserDefaultInforByValue(scenario.loginName, QStringLiteral("velmora_phone3"));
        const auto info = call(QStringLiteral("examinee/web/examinee/examInfo"), {});
        ASSERT_TRUE(info && info->value("code").toInt() == 200);
        exam = ExamBaseModel::modelWithDict(info->value("data").toObject());
        // The scenario has two papers, and the walk uses the second.
        ASSERT_EQ(exam->papersModel.size(), 2);
        const auto channel = call(QStringLiteral("examinee/api/websocket/auth"), {});
        ASSERT_TRUE(channel && channel->value("code").toInt() == 200);
        NotificationCenter::defaultCenter().post(QStringLiteral("initRTMNoti"), QVariant::fromValue(exam->papersModel[1]),
                                                 channel->value("data").toObject().toVariantMap());
        // One authenticated connection proves the client joined the channel before the exam window
        // opens.
        ASSERT_TRUE(waitUntil([&] { return server->messaging().authenticatedCount() == 1; }, 10s))
            << serverLines.join('\n').toStdString();
    }

    // If no result arrives within 5 s, an invalid QVariant comes back, which reads as false, so
    // callers polling with it simply try again.
    QVariant pageValue(ExamWebView& view, const QString& expression)
    {
        QVariant value;
        bool done = false;
        view.evaluateJavaScript(expression, [&](const QVariant& result, const QString&) {
            value = result;
            done = true;
        });
        waitUntil([&] { return done; }, 5s);
        return value;
    }

    QTemporaryDir dir;
    std::unique_ptr<standin::Standin> server;
    QStringList serverLines;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener settingsPanes;
    platform::FakeDisplaySleep screenSaver;
    std::unique_ptr<AppDelegate> delegate;
    LoggingExamFeatures features;
    std::unique_ptr<ExamWindowLauncher> launcher;
    std::shared_ptr<ExamBaseModel> exam;
    QStringList alerts;
    ObserverToken alertObserver;
    int exits = 0;
};

TEST_F(ExamWindowWalk, CountdownExamPageAndForcedSubmit)
{
    logInAndJoin();
    // An ASSERT failing inside `logInAndJoin` returns only from that helper, so the test stops
    // here itself.
    if (HasFatalFailure())
        return;

    // The wizard's hand-over.
    launcher = std::make_unique<ExamWindowLauncher>(features, delegate.get());
    launcher->openExamWindow(exam, exam->papersModel[1], std::make_shared<TRTCModel>());
    InterviewMainWindowController* controller = launcher->window();
    ASSERT_NE(controller, nullptr);
    QWidget* window = controller->window();
    // Widgets are only searched after the native window is exposed on the X server.
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return controller->interviewVC() && controller->interviewVC()->djsVC(); }, 5s));
    InterviewViewController* page = controller->interviewVC();
    EXPECT_EQ(delegate->window(), window) << "alerts open on the exam window";
    // A `cou_type` of 301 is what the sample exam gives.
    EXPECT_EQ(controller->cou_type(), 301) << "the sample exam does not lock the screen";

    // The countdown, then the exam page once the paper opens.
    ASSERT_TRUE(waitUntil([&] { return page->djsVC()->tickerRunning(); }, 5s)) << serverLines.join('\n').toStdString();
    // The seconds leave "00" once a tick has set the remaining time.
    ASSERT_TRUE(waitUntil([&] { return page->djsVC()->secondText() != QLatin1String("00"); }, 3s)) << "a tick shows the time left";
    EXPECT_EQ(window->geometry(), window->screen()->geometry()) << "the exam window covers the screen";
    saveScreen(QStringLiteral("1_countdown"));
    // The web view appears only once the paper opens: here up to 4000 + 5000 = 9000 ms.
    ASSERT_TRUE(waitUntil([&] { return page->webView() != nullptr; }, std::chrono::milliseconds(kOpensInMs + 5000)));
    ExamWebView& view = *page->webView();
    // The page's token arrives after the view exists, so that is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return pageValue(view, QStringLiteral("sampleExam.state.hasToken")).toBool(); }, 30s))
        << "the sample page never got its token\n" << serverLines.join('\n').toStdString();
    EXPECT_EQ(view.url(), page->examUrl());
    EXPECT_EQ(view.url().fragment(), QStringLiteral("/quize/2002/1"));
    EXPECT_EQ(pageValue(view, QStringLiteral("sampleExam.state.exam.title")).toString(), QStringLiteral("本地演示考试"));
    saveScreen(QStringLiteral("2_exam_page"));

    // The invigilator forces the submit: the page submits, the client says so and quits 10 s later.
    QString error;
    // The command is framed as coming from the scenario's invigilator.
    const auto frame = standin::buildCommandFrame(QJsonObject{{"cmd", "forceover"}}, server->scenario().invigilatorId, &error);
    ASSERT_TRUE(frame) << error.toStdString();
    // Exactly one connected client must receive the frame.
    ASSERT_EQ(server->messaging().sendToClients(*frame), 1);
    ASSERT_TRUE(waitUntil([&] { return pageValue(view, QStringLiteral("sampleExam.state.forced")).toBool(); }, 10s));
    // The page reports it was forced, then the client posts the forced-submit alert.
    ASSERT_TRUE(waitUntil([&] { return alerts.contains(QStringLiteral("您已被强制交卷")); }, 5s)) << alerts.join(';').toStdString();
    saveScreen(QStringLiteral("3_forced_submit"));
    // No exit right after the alert; the quit must come within the next 15 s.
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(waitUntil([&] { return exits == 1; }, 15s)) << "the alert quits the client after its countdown";
}

}  // namespace
}  // namespace velmora
