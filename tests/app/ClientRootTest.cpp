/*
 * Tests ClientRoot, which claims the single instance and wires the delegate, the login window and
 * the platform backends, here with FakePlatform's recording backends, a loopback gateway and
 * virtual time. start claims the instance before starting, then replaces the delegate's exit with
 * a counter. The cases cover the kiosk lock, observer registration, the login window, the close
 * control quitting through Qt's last-window rule, keep-in-front, the order of steps on relaunch,
 * and URL hand-over from later launches. They also cover a second launch that only forwards its
 * URLs, termination signals, and the concrete types LinuxPlatform creates.
 */
#include "app/AppDelegate.h"
#include "app/ClientRoot.h"
#include "app/FakePlatform.h"
#include "app/LinuxPlatform.h"
#include "app/Services.h"
#include "login/LoginWindowController.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/activation/WindowAppActivator.h"
#include "platform/browser/DesktopUrlOpener.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/kiosk/X11KioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/relaunch/ProcessRelauncher.h"
#include "platform/settingspane/LoggingSettingsPaneOpener.h"
#include "platform/singleinstance/FakeRunningInstance.h"
#include "platform/singleinstance/SingleInstance.h"
#include "platform/termination/FakeTerminationRequests.h"
#include "platform/termination/TerminationSignals.h"
#include "runtime/NotificationCenter.h"
#include "support/logging/ZRLogManager.h"
#include "widgets/ThreeStateButton.h"

#include "app/GatewayFixture.h"
#include "common/VirtualTime.h"
#include "common/WidgetTesting.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The client as the composition root builds it: services and parts on fakes of every platform
// backend, a gateway on loopback, virtual time.
class ClientRootTest : public test::GatewayFixture {
protected:
    void SetUp() override
    {
        test::GatewayFixture::SetUp();
        // The start-up version check gets a no-upgrade reply.
        server.replyJson("/examinee/api/common/version", R"({"code":200,"data":{"upgrade":0}})");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
    }

    void TearDown() override
    {
        // The root is destroyed first, and the deferred deletions it queued are flushed before the
        // gateway fixture is torn down.
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The check page probes off the main thread.
        QThreadPool::globalInstance()->waitForDone(5000);
        // running() can be null when no client was started, as in the second-launch test, so the
        // logger is only detached if one exists.
        if (auto* logs = logging::ZRLogManager::running())
            logs->removeOSLogger();
        test::GatewayFixture::TearDown();
    }

    // Claims the instance and starts the client; the delegate's way out is recorded, not taken.
    void start(const QStringList& urls = {})
    {
        root = std::make_unique<ClientRoot>(*qApp, fakes);
        // A false result means another instance holds the claim; start must not run then.
        ASSERT_TRUE(root->claimInstance(urls));
        root->start(urls);
        // Set after start, so terminating in a test increments exits instead of leaving the
        // process.
        root->delegate().setExitHandler([this] { ++exits; });
    }

    QTemporaryDir data;
    FakePlatform fakes;
    Services services{fakes};
    test::VirtualTime time;
    std::unique_ptr<ClientRoot> root;
    int exits = 0;
};

TEST_F(ClientRootTest, LocksTheKioskOnce)
{
    start();
    ASSERT_NE(fakes.kiosk, nullptr);
    EXPECT_EQ(fakes.kiosk->applyCount, 1);
    EXPECT_EQ(fakes.kiosk->applied().flags, 0x56Au);
}

TEST_F(ClientRootTest, RegistersTheDelegateObserversOnce)
{
    start();
    const char* names[] = {"initRTMNoti", "sendMessageNoti", "close_all_window", "interview_start_active",
                           "appdelegate_refreshToken", "initCOS", "appdelegate_alertString"};
    for (const char* name : names)
        EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(name), 1) << name;
}

TEST_F(ClientRootTest, TheLoginWindowIsRegisteredWithTheDelegateAndShown)
{
    start();
    EXPECT_EQ(root->login().host(), &root->delegate());
    EXPECT_EQ(root->delegate().window(), root->login().window());
    EXPECT_TRUE(root->login().window()->isVisible());
}

// The kiosk takes the title bar of the login window: its close control, over whichever page is
// shown, closes it as the title bar's button did; it is the last window, so the client quits.
TEST_F(ClientRootTest, TheLoginWindowsCloseControlQuitsTheClient)
{
    start();
    QWidget* window = root->login().window();
    // okClick puts the login page in after the control already exists; the checks below show the
    // control is still on top.
    root->login().okClick();  // the login page, put in after the control
    ThreeStateButton* control = root->login().closeControl();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisibleTo(window));
    const QPoint centre = control->mapTo(window, control->rect().center());
    // The centre must fall in the right tenth and the top tenth: for an 800 × 600 window, x > 720
    // and y < 60.
    EXPECT_GT(centre.x(), window->width() * 9 / 10);
    EXPECT_LT(centre.y(), window->height() / 10);
    // childAt returning the control shows that no page widget covers it at that point.
    EXPECT_EQ(window->childAt(centre), control) << "drawn over the page";

    // Qt decides on the last window inside the application's own loop: run it, bounded.
    int lastWindowClosed = 0;
    const QMetaObject::Connection counted =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ++lastWindowClosed; });
    QTimer due;
    // Runs virtual-time tasks every 5 ms while the real event loop is spinning.
    QObject::connect(&due, &QTimer::timeout, [this] { time.scheduler.runDue(); });
    due.start(5);
    // Queued at 0 ms, so the click happens inside exec, where Qt can emit lastWindowClosed.
    QTimer::singleShot(0, control, [control] { test::clickCentre(control); });
    // A 10 s guard: exit code 1 means the client did not quit on its own, while a normal quit
    // returns 0.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    const int exitCode = QCoreApplication::exec();
    // Disconnected, so the lambda that refers to the local counter cannot run after this test.
    QObject::disconnect(counted);
    EXPECT_EQ(exitCode, 0) << "the client did not quit";
    EXPECT_EQ(lastWindowClosed, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ClientRootTest, KeepInFrontReachesTheActivator)
{
    start();
    NotificationCenter::defaultCenter().post("interview_start_active");
    time.scheduler.advance(300ms);
    ASSERT_NE(fakes.activator, nullptr);
    // At least three ticks within 300 ms reach the activator.
    EXPECT_GE(fakes.activator->activations, 3);
    // Stops keep-in-front so it does not keep running.
    NotificationCenter::defaultCenter().post("interview_stop_free");
}

TEST_F(ClientRootTest, RelaunchHandsTheSingleInstanceSocketOverFirst)
{
    start();
    ASSERT_TRUE(fakes.instance->listening);
    bool listeningAtLaunch = true;
    // Records whether the socket was still listening at the moment of the relaunch.
    fakes.relaunch->onLaunch = [&] { listeningAtLaunch = fakes.instance->listening; };
    root->delegate().setToRelaunch(true);
    root->delegate().terminate();
    EXPECT_EQ(fakes.relaunch->launches, 1);
    EXPECT_FALSE(listeningAtLaunch) << "the new client must find the socket free";
}

TEST_F(ClientRootTest, UrlsOfLaterLaunchesReachTheDelegate)
{
    start();
    QList<QUrl> received;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "URLSchemeReceived", [&](const Notification& n) { received.append(n.userInfo.value("url").toUrl()); });
    // Delivers URLs as if a later launch had sent them; each one should come back as a
    // URLSchemeReceived notification carrying its url.
    fakes.instance->receive({"velmora://open?token=YTti"});
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), QUrl("velmora://open?token=YTti"));
}

TEST_F(ClientRootTest, ASecondLaunchHandsItsUrlsToTheRunningClientAndEnds)
{
    fakes.otherInstanceRunning = true;
    ClientRoot second(*qApp, fakes);
    // Another instance is running, so the claim fails and the URLs are sent to it as a single
    // list.
    EXPECT_FALSE(second.claimInstance({"velmora://open?token=YTti"}));
    ASSERT_EQ(fakes.instance->sent.size(), 1);
    EXPECT_EQ(fakes.instance->sent.first(), QStringList{"velmora://open?token=YTti"});
    // A kiosk that is still null shows that building stopped at the failed claim.
    EXPECT_EQ(fakes.kiosk, nullptr) << "nothing else is built";
}

class ClientRootTermination : public ClientRootTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClientRootTermination, ASignalEndsTheClientThroughTheDelegate)
{
    start();
    int terminated = 0;
    QObject::connect(&root->delegate(), &AppDelegate::terminated, [&] { ++terminated; });
    fakes.termination->request(GetParam());
    // Each signal terminates once through the delegate and calls the exit handler once.
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(exits, 1);
}

// SIGTERM, SIGINT and SIGHUP each run the test above.
INSTANTIATE_TEST_SUITE_P(Signals, ClientRootTermination, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// The production client runs on the Linux backends, none of them a stand-in.
TEST(LinuxPlatform, MakesTheLinuxBackends)
{
    LinuxPlatform backends;
    // Every backend is checked with dynamic_cast against its concrete Linux type; a null result
    // would mean a different type was created.
    EXPECT_NE(dynamic_cast<platform::SingleInstance*>(backends.runningInstance().get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::X11KioskLock*>(backends.kioskLock().get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::WindowAppActivator*>(backends.appActivator().get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::ProcessRelauncher*>(backends.relauncher().get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::LoggingSettingsPaneOpener*>(backends.settingsPaneOpener().get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::TerminationSignals*>(backends.terminationRequests().get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::DesktopUrlOpener*>(backends.urlOpener().get()), nullptr);
}

}  // namespace
