#pragma once

// What the end-to-end tests share: the client composed as at launch, talking to the local stand-in
// over loopback on a real X server, with probes that see a clean machine.

#include "common/RecordingToaster.h"
#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"
#include "StandinPaths.h"

#include "DeploymentWriter.h"
#include "MediaRoomHost.h"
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
#include <QFileInfo>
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

namespace velmora::e2e {

using namespace std::chrono_literals;
using test::waitUntil;

inline const QString kSalt = QStringLiteral("e2e#S4lt");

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
inline void click(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Types the text key by key into the field, after giving it the focus as a click would.
inline void type(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

inline QString screenshotPath(const QString& name)
{
    return test::screenshotPath(QStringLiteral("e2e_") + name + QStringLiteral(".png"));
}

// The window as the X server shows it now, saved under the build folder.
inline void saveWindow(QWidget* window, const QString& name)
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
inline void saveScreen(const QString& name)
{
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPixmap shot = screen->grabWindow(0);
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(screenshotPath(name))) << screenshotPath(name).toStdString();
}

// A scenario file of the stand-in's own, by name.
inline QString standinScenario(const QString& name)
{
    return QFileInfo(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO)).dir().filePath(name);
}

inline QString rowsOf(const CheckViewController& page)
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
        auto scenario = standin::Scenario::load(scenarioFile, QDateTime::currentMSecsSinceEpoch(), &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        standin::Standin::Settings settings{*scenario,
                                            kSalt,
                                            0,
                                            0,
                                            dir.filePath(QStringLiteral("state")),
                                            dir.filePath(QStringLiteral("control.sock")),
                                            mediaRoom == MediaRoom::Standin};
        server = std::make_unique<standin::Standin>(settings, standin::StandinLog([this](const QString& line) {
                                                        serverLines << line;
                                                    }));
        ASSERT_TRUE(server->start(&error)) << error.toStdString();

        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        standin::DeploymentValues values{server->httpPort(), server->wsPort(), kSalt, {}, {}, storageTemplate};
        if (mediaRoom == MediaRoom::Standin)
            values.mediaServer = server->media()->serverUrl().toString();
        else if (mediaRoom == MediaRoom::Nowhere)
            values.mediaServer = QStringLiteral("ws://127.0.0.1:1/");  // nothing listens there
        ASSERT_TRUE(standin::writeDeploymentFile(configPath, values, &error)) << error.toStdString();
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
        delegate = std::make_unique<AppDelegate>(AppDelegate::Platform{*kioskLock, *appActivator, relauncher, settingsPanes});
        delegate->setExitHandler([this] { ++exits; });
        delegate->awakeFromNib();
        delegate->applicationWillFinishLaunching();
        QApplication::setQuitOnLastWindowClosed(delegate->applicationShouldTerminateAfterLastWindowClosed());
        login = std::make_unique<LoginWindowController>(examHandOff ? *examHandOff : handOff, browser);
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

    // What the stand-in plays and where uploads go; a test sets them before this fixture's SetUp.
    QString scenarioFile = QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO);
    QString storageTemplate;
    // The room's media server: none named, the stand-in's own (in scripts/in-media-netns), or an
    // address where nothing answers.
    enum class MediaRoom { Unnamed, Standin, Nowhere };
    MediaRoom mediaRoom = MediaRoom::Unnamed;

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
    // What the launch locks the desktop and keeps the client in front with; the fakes above unless a
    // test puts the real ones there.
    platform::KioskLock* kioskLock = &kiosk;
    platform::AppActivator* appActivator = &activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener settingsPanes;
    platform::FakeUrlOpener browser;
    RecordingHandOff handOff;
    // Where the login hands the exam; the recorder above unless a test puts a window there.
    ExamHandOff* examHandOff = nullptr;
    ShownToasts toasts;
    QStringList alerts;
    ObserverToken alertObserver;
    int exits = 0;

    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<LoginWindowController> login;
};

}  // namespace velmora::e2e
