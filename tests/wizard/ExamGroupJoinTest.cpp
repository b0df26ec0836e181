#include "wizard/WizardTestSupport.h"

#include "app/AppDelegate.h"
#include "common/LoopbackWsServer.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/FakeExamFeatures.h"
#include "login/ExamWindowOpener.h"
#include "login/FirstCheckWindowController.h"
#include "login/LoginFaceCheckViewController.h"
#include "login/MainCheckViewController.h"
#include "login/SettingAgreeViewController.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/devices/FakePermissionService.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"

#include <QCheckBox>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// How long the main thread is held: the web engine's start took up to 25 s on a loaded machine.
constexpr Duration kHeld = 30s;

// The exam window as the client opens it, whose opening holds the main thread as the web engine's
// start does.
class HeldExamWindow final : public ExamWindowOpener {
public:
    HeldExamWindow(ExamHost& host, std::function<void()> holdMainThread)
        : m_launcher(m_features, &host), m_holdMainThread(std::move(holdMainThread))
    {
    }
    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room, std::function<void()> shown) override
    {
        // Held as the window comes on screen, the moment the web engine's start used to hold it.
        m_launcher.openExamWindow(std::move(exam), std::move(paper), std::move(room),
                                  [this, shown = std::move(shown)] {
                                      m_holdMainThread();
                                      if (shown)
                                          shown();
                                  });
    }
    InterviewMainWindowController* window() const { return m_launcher.window(); }

private:
    FakeExamFeatures m_features;
    ExamWindowLauncher m_launcher;
    std::function<void()> m_holdMainThread;
};

// From the entry page of the device-check window to the exam page, with the application delegate's
// messaging channel on a loopback server. The main thread is held right after the join and again
// while the exam window opens, before the channel could open.
class ExamGroupJoinTest : public WizardGatewayFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        WizardGatewayFixture::SetUp();
        ASSERT_NE(channel.port(), 0);
        DeploymentConfig config = SignedGateway::config(server.url(QStringLiteral("/")));
        config.messagingScheme = QStringLiteral("ws");
        config.messagingHost = channel.host();
        signedGateway.reset();
        signedGateway.emplace(config, nullptr, kServerStart);
        platform::DeviceManager::setShared(&devices);
        platform::PermissionService::setShared(&permissions);
        platform::DisplaySleep::setShared(&displaySleep);
        server.replyJson(kPledgePath, R"({"code":200})");
        delegate.setExitHandler([] {});
        delegate.addNoti();
        examWindow = std::make_unique<HeldExamWindow>(delegate, [this] { holdMainThread(); });
        m_heldAfterJoin = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("initCOS"), [this](const Notification&) { holdMainThread(); });
    }
    void TearDown() override
    {
        deviceCheck.reset();
        examWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DisplaySleep::setShared(nullptr);
        platform::DeviceManager::setShared(nullptr);
        platform::PermissionService::setShared(nullptr);
        WizardGatewayFixture::TearDown();
    }

    // Nothing runs for a while; then the timers that fell due fire first, before the loop reads
    // anything from the network.
    void holdMainThread()
    {
        ++holds;
        time.scheduler.hold(kHeld);
        time.scheduler.runDue();
    }

    // Waits on the network while virtual time moves on and what falls due runs, as a free loop would.
    bool waitRunning(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s)
    {
        return waitUntil(
            [&] {
                time.scheduler.advance(10ms);
                return condition();
            },
            deadline);
    }

    QList<QJsonObject> channelFrames(int connection, const QString& method) const
    {
        QList<QJsonObject> found;
        for (const QString& text : channel.frames(connection)) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.value(QStringLiteral("method")).toString() == method)
                found << frame;
        }
        return found;
    }

    MainCheckViewController* wizard() const { return deviceCheck->mainVC(); }

    LoopbackWsServer channel;
    platform::FakeDeviceManager devices;
    platform::FakePermissionService permissions;
    platform::FakeDisplaySleep displaySleep;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener panes;
    AppDelegate delegate{{kiosk, activator, relauncher, panes}};
    std::unique_ptr<HeldExamWindow> examWindow;
    std::unique_ptr<FirstCheckWindowController> deviceCheck;
    int holds = 0;

private:
    ObserverToken m_heldAfterJoin;
};

TEST_P(ExamGroupJoinTest, TheJoinGroupReachesTheChannelHoweverLongTheMainThreadWasHeld)
{
    const bool mock = QLatin1String(GetParam()) == QLatin1String("mock");
    auto exam = makeExam({{"2001", "0"}, {"2002", "1"}});
    exam->commitment = QStringLiteral("1");  // the formal paper goes from the join to the exam window
    exam->examInfoModel->commitmentContent = QStringLiteral("<p>我承诺诚信考试</p>");
    exam->examInfoModel->firstMonitor = QStringLiteral("0");
    exam->examInfoModel->enableFace = QStringLiteral("0");
    countdowns.insert(QStringLiteral("2001"), countdownReply("1", 0));
    countdowns.insert(QStringLiteral("2002"), countdownReply("1", 0));
    deviceCheck = std::make_unique<FirstCheckWindowController>(*examWindow);
    deviceCheck->setHost(&delegate);
    deviceCheck->openDeviceCheck(exam);
    time.scheduler.runDue();

    ASSERT_NE(wizard()->intoVC(), nullptr);
    ThreeStateButton* join =
        mock ? wizard()->intoVC()->joinSimulationInterviewBtn() : wizard()->intoVC()->joinFormalInterviewBtn();
    ASSERT_TRUE(waitUntil([&] { return join->obj().isValid(); }));
    click(join);
    if (mock) {
        ASSERT_TRUE(waitRunning([&] { return wizard()->agreeVC() != nullptr; }));
        SettingAgreeViewController* pledge = wizard()->agreeVC();
        pledge->agreeCheckBtn()->click();
        click(pledge->nextBtn());
    }
    ASSERT_TRUE(waitRunning([&] { return examWindow->window() != nullptr; }));
    ASSERT_TRUE(waitRunning([&] { return channel.connectionCount() > 0 && !channelFrames(0, "joingroup").isEmpty(); }))
        << "connections: " << channel.connectionCount();
    settleNetwork();
    time.scheduler.runDue();
    EXPECT_EQ(holds, 2) << "held after the join and as the exam window showed";

    EXPECT_EQ(channel.connectionCount(), 1) << "the first connection was not given up";
    const QStringList frames = channel.frames(0);
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(frames[0].toUtf8()).object().value("method").toString(), "auth");
    const QList<QJsonObject> joins = channelFrames(0, "joingroup");
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins[0].value("playload").toObject().value("params").toString(), "g1,");
}

INSTANTIATE_TEST_SUITE_P(Paths, ExamGroupJoinTest, ::testing::Values("formal", "mock"));

}  // namespace
}  // namespace velmora::test
