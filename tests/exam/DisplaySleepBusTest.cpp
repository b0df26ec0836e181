// The display-sleep backend against a private D-Bus session bus with a small ScreenSaver service.

#include "common/FakeGateway.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "common/WaitUntil.h"
#include "ScreenSaverService.h"

#include "exam/ExamHost.h"
#include "exam/InterviewMainWindowController.h"
#include "exam/FakeExamFeatures.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/displaysleep/DBusDisplaySleep.h"
#include "runtime/DeploymentConfig.h"
#include "widgets/prompts/PopWindowController2.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>


namespace velmora {
namespace {

using namespace std::chrono_literals;

// A private session bus for one test, and the ScreenSaver service on it when asked for.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon did not start";
        ASSERT_TRUE(test::waitUntil([&] { return daemon.canReadLine(); }, 5s)) << "dbus-daemon gave no address";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        ASSERT_TRUE(client->isConnected()) << client->lastError().message().toStdString();
    }
    void TearDown() override
    {
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        if (service) {
            QDBusConnection::disconnectFromBus(QStringLiteral("service"));
            serviceThread.quit();
            serviceThread.wait();
            service.reset();
        }
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    // The service answers on a thread of its own, so blocking calls from this thread get through.
    void offerScreenSaver()
    {
        service = std::make_unique<test::ScreenSaverService>();
        service->moveToThread(&serviceThread);
        serviceThread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("service"));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service.get(),
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    QThread serviceThread;
    std::unique_ptr<test::ScreenSaverService> service;
};

TEST_F(PrivateBus, InhibitHoldsTheServicesCookieUntilItIsGivenBack)
{
    offerScreenSaver();
    platform::DBusDisplaySleep sleep(*client);
    const std::optional<quint32> cookie = sleep.inhibit(QStringLiteral("velmora"), QStringLiteral("exam"));
    ASSERT_TRUE(cookie.has_value());
    // The service records each inhibit as application and reason joined by a bar, and keeps the
    // returned cookie in held until it is released.
    EXPECT_EQ(service->calls().inhibitedBy, QStringList{QStringLiteral("velmora|exam")});
    EXPECT_EQ(service->calls().held, QList<uint>{*cookie});
    // Giving the cookie back moves it from held to released.
    sleep.uninhibit(*cookie);
    EXPECT_TRUE(service->calls().held.isEmpty());
    EXPECT_EQ(service->calls().released, QList<uint>{*cookie});
}

TEST_F(PrivateBus, WithoutTheServiceNothingIsHeld)
{
    // No ScreenSaver service is registered on this bus, so inhibit gets no cookie.
    platform::DBusDisplaySleep sleep(*client);
    EXPECT_FALSE(sleep.inhibit(QStringLiteral("velmora"), QStringLiteral("exam")).has_value());
    sleep.uninhibit(7);  // logged, no harm
}

// An exam host that ignores window and keep-alive calls and only counts terminate, so the test can
// see when the exit finishes.
class QuietHost final : public ExamHost {
public:
    void setWindow(QWidget*) override {}
    void setKeepLive() override {}
    void stopKeepLive() override {}
    void setToRelaunch(bool) override {}
    void terminate() override { ++terminations; }
    int terminations = 0;
};

TEST_F(PrivateBus, LockedExamKeepsTheDisplayAwakeUntilTheExit)
{
    offerScreenSaver();
    platform::DBusDisplaySleep sleep(*client);
    // Makes this bus-backed backend the one the exam window uses to keep the display awake.
    platform::DisplaySleep::setShared(&sleep);
    test::VirtualTime time;
    test::FakeGateway gateway;
    const test::SignedGateway signedGateway(test::SignedGateway::config(QStringLiteral("http://127.0.0.1:9/"), QString()),
                                            &gateway, std::nullopt);

    FakeExamFeatures features;
    QuietHost host;
    {
        // Scoped so the controller is destroyed while the bus, the backend and the service still
        // exist.
        InterviewMainWindowController controller(features, &host);
        controller.examModel = std::make_shared<ExamBaseModel>();
        controller.examModel->examInfoModel = std::make_shared<ExamBaseInfoModel>();
        // lockScreen "1" marks a locked exam, the case that holds the display awake.
        controller.examModel->examInfoModel->lockScreen = QStringLiteral("1");
        controller.paperModel = std::make_shared<ExamBasePapersModel>();
        controller.window();
        controller.showWindow();
        // The inhibit happens only after the controller's set-up delay, not when the window is
        // shown.
        time.scheduler.advance(InterviewMainWindowController::kSetUpDelay);
        EXPECT_EQ(service->calls().held.size(), 1) << "the locked exam inhibits";

        // Closing the window brings up the exit sheet instead of closing at once; submitting it
        // terminates the host 0.5 s later and releases the cookie.
        controller.window()->close();
        auto* sheet = qobject_cast<PopWindowController2*>(controller.exitSheet());
        ASSERT_NE(sheet, nullptr);
        sheet->submitBtnClick();
        time.scheduler.advance(500ms);
        EXPECT_EQ(host.terminations, 1);
        EXPECT_TRUE(service->calls().held.isEmpty()) << "the exit releases";
    }
}

}  // namespace
}  // namespace velmora
