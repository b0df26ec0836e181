// The way in, end to end on a real X server: the client composed as at launch, talking to the
// local stand-in over loopback, from the environment check to the exam hand-over.

#include "common/RecordingToaster.h"
#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"

#include "DeploymentWriter.h"
#include "Scenario.h"
#include "Standin.h"

#include "app/AppDelegate.h"
#include "login/CheckView.h"
#include "login/CheckViewController.h"
#include "login/ExamHandOff.h"
#include "login/LoginViewController.h"
#include "login/LoginWindowController.h"
#include "models/ExamBaseModel.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/browser/FakeUrlOpener.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "support/logging/ZRLogManager.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"
#include "widgets/toast/ToastOverlay.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kSalt = QStringLiteral("e2e#S4lt");

// Where the login window hands the exam: records it.
class RecordingHandOff final : public ExamHandOff {
public:
    void openDeviceCheck(std::shared_ptr<ExamBaseModel> exam) override { exams.push_back(std::move(exam)); }
    std::vector<std::shared_ptr<ExamBaseModel>> exams;
};

// Shows toasts on screen as the client does, and keeps their texts for failure messages.
class ShownToasts final : public Toaster {
public:
    ShownToasts() { Toaster::setShared(this); }
    ~ShownToasts() override { Toaster::setShared(nullptr); }
    ShownToasts(const ShownToasts&) = delete;
    ShownToasts& operator=(const ShownToasts&) = delete;

    void showText(const QString& text, QObject* view) override
    {
        recorded.showText(text, view);
        overlay.showText(text, view);
    }
    void showIcon(const QString& text, const QString& icon, QObject* view) override
    {
        recorded.showIcon(text, icon, view);
        overlay.showIcon(text, icon, view);
    }
    QStringList lines() const { return recorded.lines(); }

private:
    ToastOverlay overlay;
    test::RecordingToaster recorded;  // installs itself; this toaster replaces it right after
};

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { m_previous ? qputenv(m_name, *m_previous) : qunsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_previous;
};

// A left click in the middle of the widget, pressed and released as the window system delivers it.
void click(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Types the text key by key into the field, after giving it the focus as a click would.
void type(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

QString screenshotPath(const QString& name)
{
    return test::screenshotPath(QStringLiteral("e2e_") + name + QStringLiteral(".png"));
}

// The window as the X server shows it now, saved under the build folder.
void saveWindow(QWidget* window, const QString& name)
{
    // Let pending paints reach the server first.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    QScreen* screen = window->screen();
    ASSERT_NE(screen, nullptr);
    const QPixmap shot = screen->grabWindow(window->winId());
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(screenshotPath(name))) << screenshotPath(name).toStdString();
}

// The whole screen as the X server shows it.
void saveScreen(const QString& name)
{
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPixmap shot = screen->grabWindow(0);
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(screenshotPath(name))) << screenshotPath(name).toStdString();
}

QString rowsOf(const CheckViewController& page)
{
    QStringList rows;
    for (const CheckView* row : page.listArray())
        rows << row->text();
    return rows.join(QStringLiteral(" | "));
}

// Everything the client would have at launch, except the QApplication the test main owns: the
// stand-in on loopback, probes that see a clean machine, private store and log folders.
class WayInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(dir.isValid());
        dataHome.emplace("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        SystemCacheTools::setStorePath(dir.filePath(QStringLiteral("session.ini")));
        SystemCacheTools::removeAllCacheInUserDefault();
        QApplication::setApplicationName(QStringLiteral("velmora"));
        QApplication::setOrganizationName(QStringLiteral("velmora"));

        startStandin();
        installCleanMachine();
        alertObserver = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("appdelegate_alertString"),
            [this](const Notification& n) { alerts << n.userInfo.value(QStringLiteral("content")).toString(); });
    }

    void TearDown() override
    {
        login.reset();
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Probes still running off the main thread read the fakes below.
        QThreadPool::globalInstance()->waitForDone(5000);
        SystemCacheTools::removeAllCacheInUserDefault();
    }

    void startStandin()
    {
        QString error;
        auto scenario = standin::Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO),
                                                QDateTime::currentMSecsSinceEpoch(), &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        standin::Standin::Settings settings{*scenario, kSalt, 0, 0, dir.filePath(QStringLiteral("state")),
                                            dir.filePath(QStringLiteral("control.sock"))};
        server = std::make_unique<standin::Standin>(settings, standin::StandinLog([this](const QString& line) {
                                                        serverLines << line;
                                                    }));
        ASSERT_TRUE(server->start(&error)) << error.toStdString();

        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        ASSERT_TRUE(standin::writeDeploymentFile(
            configPath, standin::DeploymentValues{server->httpPort(), server->wsPort(), kSalt, {}, {}, {}}, &error))
            << error.toStdString();
        const auto config = DeploymentConfig::load(configPath, &error);
        ASSERT_TRUE(config) << error.toStdString();
        DeploymentConfig::setCurrent(*config);
    }

    void installCleanMachine()
    {
        processes.setNames({QStringLiteral("systemd"), QStringLiteral("bash"), QStringLiteral("Xvfb"),
                            QStringLiteral("test_e2e")});
        displays.displays = {platform::DisplayInfo{QStringLiteral("eDP-1"), true}};
        platform::ProcessList::setShared(&processes);
        platform::DisplayList::setShared(&displays);
        platform::VirtualMachineProbe::setShared(&virtualMachine);
        platform::DiskSpace::setShared(&disk);
    }

    // The launch sequence of the client, in its order.
    void launchClient()
    {
        ui::applyDefaultFont(*qApp);
        delegate = std::make_unique<AppDelegate>(AppDelegate::Platform{kiosk, activator, relauncher, settingsPanes});
        delegate->setExitHandler([this] { ++exits; });
        delegate->awakeFromNib();
        delegate->applicationWillFinishLaunching();
        QApplication::setQuitOnLastWindowClosed(delegate->applicationShouldTerminateAfterLastWindowClosed());
        login = std::make_unique<LoginWindowController>(handOff, browser);
        login->setHost(delegate.get());
        login->window();
        delegate->applicationDidFinishLaunching();
        delegate->openURLs({});
        login->showWindow();
    }

    // What went wrong on the way, for failure messages.
    std::string diagnostics() const
    {
        QStringList lines;
        lines << QStringLiteral("alerts: [%1]").arg(alerts.join(QStringLiteral("; ")));
        lines << QStringLiteral("toasts: [%1]").arg(toasts.lines().join(QStringLiteral("; ")));
        lines << QStringLiteral("stand-in saw:") << serverLines;
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // Every log file the run wrote, as one text.
    QByteArray logText() const
    {
        if (auto* logs = logging::ZRLogManager::running())
            logs->flush();
        QByteArray all;
        QDirIterator files(dir.filePath(QStringLiteral("data")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    QTemporaryDir dir;
    std::optional<ScopedEnv> dataHome;
    std::unique_ptr<standin::Standin> server;
    QStringList serverLines;

    platform::FakeProcessList processes;
    platform::FakeDisplayList displays;
    platform::FakeVirtualMachineProbe virtualMachine;
    platform::FakeDiskSpace disk;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener settingsPanes;
    platform::FakeUrlOpener browser;
    RecordingHandOff handOff;
    ShownToasts toasts;
    QStringList alerts;
    ObserverToken alertObserver;
    int exits = 0;

    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<LoginWindowController> login;
};

TEST_F(WayInTest, CleanMachineLogsInAndHandsTheExamOver)
{
    launchClient();
    QPointer<QWidget> window = login->window();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10s))
        << "the login window never appeared on the X server";
    EXPECT_EQ(kiosk.applyCount, 1);

    // The check page: every row checked, nothing found, the join button enabled.
    auto* check = qobject_cast<CheckViewController*>(login->contentView());
    ASSERT_NE(check, nullptr) << "the window opens on the environment check";
    QPointer<ThreeStateButton> join = check->joinedBtn();
    const bool settled = waitUntil(
        [&] { return join->buttonEnabled() || check->closedBtn()->isVisible() || !alerts.isEmpty(); }, 30s);
    ASSERT_TRUE(settled) << "the check never finished; rows: " << rowsOf(*check).toStdString() << "\n"
                         << diagnostics();
    const bool passed = join->buttonEnabled() && join->isVisible();
    if (!passed)
        saveWindow(window, QStringLiteral("1_check_failed"));
    ASSERT_TRUE(passed)
        << "the check did not pass; found: [" << check->errorArray().join(QStringLiteral(", ")).toStdString()
        << "], summary: \"" << check->summaryText().toStdString() << "\", rows: " << rowsOf(*check).toStdString()
        << "\n"
        << diagnostics();
    ASSERT_EQ(check->listArray().size(), 5) << "one forbidden program and the four local items";
    for (const CheckView* row : check->listArray())
        EXPECT_EQ(row->iconName(), QStringLiteral("Success")) << row->text().toStdString();
    saveWindow(window, QStringLiteral("1_check_passed"));

    // Join: the check page gives way to the login page in the same window.
    click(join);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginViewController*>(login->contentView()) != nullptr; }))
        << "the join button did not lead to the login page";
    // Released with deleteLater, so on a later loop turn.
    EXPECT_TRUE(waitUntil([&] { return join.isNull(); })) << "the check page is released";
    auto* page = qobject_cast<LoginViewController*>(login->contentView());
    const standin::Scenario& scenario = server->scenario();
    type(page->phoneText(), scenario.loginName);
    type(page->yqmText(), scenario.invitationCode);
    EXPECT_EQ(page->phoneText()->text(), scenario.loginName);
    EXPECT_EQ(page->yqmText()->text(), scenario.invitationCode);
    ASSERT_TRUE(page->loginBtn()->buttonEnabled()) << "both fields are filled";
    saveWindow(window, QStringLiteral("2_login_filled"));

    // Login: the stand-in accepts, the exam description follows, the exam is handed over.
    click(page->loginBtn());
    ASSERT_TRUE(waitUntil([&] { return !handOff.exams.empty(); }, 20s)) << "no hand-over\n" << diagnostics();
    QCoreApplication::processEvents();
    ASSERT_EQ(handOff.exams.size(), 1u);
    const std::shared_ptr<ExamBaseModel> exam = handOff.exams.front();
    ASSERT_NE(exam, nullptr);
    ASSERT_NE(exam->examInfoModel, nullptr);
    EXPECT_EQ(exam->examInfoModel->exam_id, QStringLiteral("1001"));
    ASSERT_EQ(exam->papersModel.size(), 2);
    EXPECT_EQ(exam->papersModel[0]->paperId, QStringLiteral("2001"));
    EXPECT_EQ(exam->papersModel[1]->paperId, QStringLiteral("2002"));
    EXPECT_EQ(exam->watermarkContent, QStringLiteral("张三 10001"));
    EXPECT_EQ(page->examModel(), exam);

    ASSERT_FALSE(window.isNull()) << "the login window is hidden, not closed";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(login->contentView(), page);
    EXPECT_EQ(exits, 0) << "the client keeps running after the hand-over";
    EXPECT_TRUE(alerts.isEmpty()) << diagnostics();
    EXPECT_TRUE(toasts.lines().isEmpty()) << diagnostics();
    saveScreen(QStringLiteral("3_after_handover"));

    // The run's secrets stay out of the logs.
    const QString token = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("logintoken")).toString();
    ASSERT_FALSE(token.isEmpty()) << "the session holds the login token";
    const QByteArray logs = logText();
    EXPECT_FALSE(logs.isEmpty()) << "the client logs into the private data folder";
    EXPECT_FALSE(logs.contains(kSalt.toUtf8()));
    EXPECT_FALSE(logs.contains(token.toUtf8()));
}

}  // namespace
}  // namespace velmora
