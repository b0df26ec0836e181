/*
 * Tests AppDelegate built on recording kiosk, activator, relauncher and settings-pane backends
 * under virtual time. The cases cover the kiosk options being applied once, notifications posted
 * on a worker thread being handled on the main thread, and the launch sequence: log level and file
 * path, version check, and a monitor that starts later. They also cover observers that stay single
 * across repeated addNoti calls, keep-in-front and token refresh driven by notifications, a fatal
 * alert that terminates once and relaunches, and resetSystemArgs clearing state. The empty exit
 * handler keeps termination from ending the test process.
 */
#include "app/AppDelegate.h"
#include "models/CosModel.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/logging/ZRLogManager.h"
#include "util/UtilTools.h"

#include "common/LoopbackHttpServer.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "common/WaitUntil.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    test::VirtualTime time;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener panes;
    AppDelegate delegate{{kiosk, activator, relauncher, panes}};

    void SetUp() override { delegate.setExitHandler([] {}); }
};

TEST_F(AppDelegateTest, KioskOptionsAreAppliedOnce)
{
    delegate.awakeFromNib();
    EXPECT_EQ(kiosk.applyCount, 1);
    EXPECT_EQ(kiosk.applied().flags, 0x56Au);
}

TEST_F(AppDelegateTest, StorageNotificationsFromAWorkerReachTheDelegateOnTheMainThread)
{
    delegate.addNoti();
    const auto model = CosModel::modelWithDict(
        QJsonObject{{"appId", "1250000000"}, {"bucket", "exam-bucket"}, {"region", "ap-test"}, {"url", "exam/1"},
                    {"credentials", QJsonObject{{"tmpSecretId", "id"}, {"tmpSecretKey", "key"}, {"sessionToken", "st"}}}});
    // QThread::create runs the lambda on a new thread, so the post comes from off the main thread.
    std::unique_ptr<QThread> worker(QThread::create(
        [model] { NotificationCenter::defaultCenter().post("initCOS", QVariant::fromValue(model)); }));
    worker->start();
    // Bounded at 30 s, so a hung worker fails the test instead of blocking it.
    ASSERT_TRUE(worker->wait(30000));
    // Just after the worker ends, the model is still unset, which shows that the handler was
    // queued to the main thread and not run on the worker.
    EXPECT_EQ(delegate.cosModel(), nullptr) << "handled on the worker thread";
    // Pumps events until the queued delivery runs and the same model pointer arrives.
    ASSERT_TRUE(test::waitUntil([&] { return delegate.cosModel() == model; }));
}

TEST_F(AppDelegateTest, LaunchSequenceStartsLoggingMonitorAndVersionCheck)
{
    QTemporaryDir data;
    // Points the data directory at the temporary one, so the log file path can be checked against
    // it.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    test::LoopbackHttpServer gateway;
    gateway.replyJson("/examinee/api/common/version", R"({"code":200,"data":{"upgrade":0}})");
    gateway.replyJson("/examinee/api/software/forbidden", R"({"code":200,"data":[]})");
    // While this object lives, the client's gateway requests go to the loopback server.
    const test::SignedGateway signedGateway(test::SignedGateway::config(gateway.url("/")));

    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();

    auto& logs = logging::ZRLogManager::sharedInstance();
    EXPECT_EQ(logs.logLevel(), 31u);
    EXPECT_TRUE(logs.currentFilePath().startsWith(data.path())) << logs.currentFilePath().toStdString();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("appdelegate_alertString"), 1);
    EXPECT_EQ(kiosk.applyCount, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !gateway.requests("/examinee/api/common/version").isEmpty(); }));
    // The version sent is "100", the same value the log text is checked for below.
    EXPECT_EQ(gateway.requests("/examinee/api/common/version").first().query.queryItemValue("versionNum"), "100");

    EXPECT_TRUE(gateway.requests("/examinee/api/software/forbidden").isEmpty());
    // The monitor runs on the virtual clock, so advancing 30 s is what triggers its first request.
    time.scheduler.advance(std::chrono::seconds(30));
    EXPECT_TRUE(test::waitUntil([&] { return !gateway.requests("/examinee/api/software/forbidden").isEmpty(); }))
        << "the monitor's first pass comes 30 s after launch";

    logs.flush();
    QFile file(logs.currentFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("当前版本=100"));
    EXPECT_TRUE(text.contains("当前活跃Log文件路径：currentFilePath="));
    // Detaches the OS logger that the launch sequence attached.
    logs.removeOSLogger();
}

TEST_F(AppDelegateTest, ObserversAreRegisteredOnce)
{
    const char* names[] = {"initRTMNoti", "sendMessageNoti", "sendP2PMessageNoti", "close_all_window",
                           "interview_start_active", "interview_stop_free", "open_custom_server_page",
                           "appdelegate_refreshToken", "appdelegate_refreshToken_stop", "initCOS", "cos_uploadByFile",
                           "appdelegate_alertString", "appdelegate_alertString_auth", "appdelegate_edit_teamGroup"};
    auto& center = NotificationCenter::defaultCenter();
    delegate.addNoti();
    // A second addNoti must not register duplicates, so every name below keeps a count of 1.
    delegate.addNoti();
    for (const char* name : names)
        EXPECT_EQ(center.observerCount(name), 1) << name;
}

TEST_F(AppDelegateTest, NotificationsDriveKeepInFrontAndTokenRefresh)
{
    delegate.addNoti();
    auto& center = NotificationCenter::defaultCenter();
    center.post("interview_start_active");
    // Keep-in-front ticks once at start and then every 0.1 s, so one second gives 1 + 10 = 11
    // activations.
    time.scheduler.advance(1s);
    EXPECT_EQ(activator.activations, 11);
    center.post("interview_stop_free");
    time.scheduler.advance(1s);
    // After the stop notification, another second adds no activations.
    EXPECT_EQ(activator.activations, 11);

    center.post("appdelegate_refreshToken");
    EXPECT_TRUE(delegate.tokenRefresher().enabled());
    center.post("appdelegate_refreshToken_stop");
    EXPECT_FALSE(delegate.tokenRefresher().enabled());
}

TEST_F(AppDelegateTest, FatalAlertNotificationTerminatesOnceAndRelaunchesWhenAsked)
{
    delegate.addNoti();
    delegate.setToRelaunch(true);
    int terminated = 0;
    QObject::connect(&delegate, &AppDelegate::terminated, [&] { ++terminated; });
    // The value "1" for num marks the alert as fatal and starts the 10 s countdown checked below.
    NotificationCenter::defaultCenter().post("appdelegate_alertString", {},
                                             {{"title", "提示"}, {"content", "账号在其它地方登录"}, {"num", "1"}});
    time.scheduler.advance(9s);
    EXPECT_EQ(terminated, 0);
    time.scheduler.advance(1s);
    EXPECT_EQ(terminated, 1);
    // Because setToRelaunch(true) was called, the termination launches the client once more.
    EXPECT_EQ(relauncher.launches, 1);
    delegate.terminate();
    // A later explicit terminate emits nothing more.
    EXPECT_EQ(terminated, 1) << "termination runs once";
}

TEST_F(AppDelegateTest, ResetClearsWindowRelaunchAndKeepInFront)
{
    QWidget window;
    delegate.setWindow(&window);
    delegate.setToRelaunch(true);
    delegate.setKeepLive();
    // One reset clears the window, the relaunch flag and keep-in-front together.
    delegate.resetSystemArgs();
    EXPECT_EQ(delegate.window(), nullptr);
    EXPECT_FALSE(delegate.toRelaunch());
    EXPECT_FALSE(delegate.keepLiveRunning());
    delegate.applicationWillTerminate();
    // With the relaunch flag cleared, applicationWillTerminate launches nothing.
    EXPECT_EQ(relauncher.launches, 0);
}

}  // namespace
