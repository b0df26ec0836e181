#include "app/ClientMain.h"

#include "app/AppDelegate.h"
#include "app/FirstPaintProbe.h"
#include "login/LoginWindowController.h"
#include "login/PendingDeviceCheck.h"
#include "platform/activation/AppActivator.h"
#include "platform/browser/DesktopUrlOpener.h"
#include "platform/kiosk/X11KioskLock.h"
#include "platform/relaunch/Relauncher.h"
#include "platform/settingspane/SettingsPaneOpener.h"
#include "platform/singleinstance/SingleInstance.h"
#include "platform/termination/TerminationSignals.h"
#include "runtime/Console.h"
#include "runtime/DeploymentConfig.h"
#include "support/logging/Log.h"
#include "widgets/UiTheme.h"
#include "widgets/toast/ToastOverlay.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include <cstdio>

namespace velmora {

namespace {

// A relaunch hands over the single-instance socket first, so the new client does not pass its
// start to this closing one and exit.
class HandOverRelauncher final : public platform::Relauncher {
public:
    HandOverRelauncher(platform::SingleInstance& instance, platform::Relauncher& inner)
        : m_instance(instance), m_inner(inner)
    {
    }
    bool launchNewInstance() override
    {
        m_instance.close();
        return m_inner.launchNewInstance();
    }

private:
    platform::SingleInstance& m_instance;
    platform::Relauncher& m_inner;
};

// URLs the desktop hands over (x-scheme-handler passes them as arguments), as written: the
// handler compares their scheme and host case-sensitively.
QStringList urlArguments(const QStringList& arguments)
{
    QStringList urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i));
        if (url.isValid() && url.scheme() == QLatin1String("velmora"))
            urls.append(arguments.at(i));
    }
    return urls;
}

void printError(const QString& text)
{
    std::fprintf(stderr, "velmora: %s\n", qPrintable(text));
}

// A client without its configuration cannot reach the gateway; every request would fail as if the
// network were down. Say what is wrong with the file instead.
void showConfigurationProblem(const QString& problem)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("配置错误"),
                    QStringLiteral("客户端的配置文件无法使用，请联系考点工作人员。"), QMessageBox::Ok);
    box.setInformativeText(problem);
    box.exec();
}

}  // namespace

int runClient(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaintProbe::installIfAsked(app);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));

    // Taken before anything can wait; until the client runs, a request ends the start-up.
    platform::TerminationSignals termination;
    const QMetaObject::Connection startUpTermination = QObject::connect(
        &termination, &platform::TerminationSignals::terminationRequested, &app, [] { QCoreApplication::exit(1); });

    const QStringList urls = urlArguments(QApplication::arguments());
    platform::SingleInstance instance(platform::SingleInstance::defaultServerName());
    switch (const auto handOff = instance.sendToRunning(urls)) {
    case platform::SingleInstance::HandOff::NoRunningClient:
        break;
    case platform::SingleInstance::HandOff::Taken:
        return 0;
    case platform::SingleInstance::HandOff::Refused:
    case platform::SingleInstance::HandOff::Unanswered:
        printError(platform::SingleInstance::describe(handOff));
        return 1;
    }

    QString configError;
    const auto config = DeploymentConfig::load(DeploymentConfig::defaultPath(), &configError);
    if (!config) {
        // Later launches start on their own rather than hand their links to a client that cannot run.
        printError(QStringLiteral("deployment configuration: %1").arg(configError));
        showConfigurationProblem(configError);
        return 1;
    }
    DeploymentConfig::setCurrent(*config);
    if (!instance.listen())
        Console::line(QStringLiteral("another client may be starting; URLs from later launches are not received"));

    ui::applyDefaultFont(app);
    ToastOverlay::install();

    platform::X11KioskLock kiosk;
    platform::WindowAppActivator activator;
    platform::ProcessRelauncher processRelauncher;
    HandOverRelauncher relauncher(instance, processRelauncher);
    platform::LoggingSettingsPaneOpener settingsPanes;
    AppDelegate delegate({kiosk, activator, relauncher, settingsPanes});

    delegate.awakeFromNib();
    delegate.applicationWillFinishLaunching();
    QObject::connect(&instance, &platform::SingleInstance::urlsReceived, &delegate, [&delegate](const QStringList& texts) {
        for (const QString& text : texts)
            delegate.handleGetURLEvent(text);
    });
    QObject::disconnect(startUpTermination);
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &delegate,
                     [&delegate](int) { delegate.terminate(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    auto screensChanged = [] { VLOG_INFO(QStringLiteral("=====applicationDidChangeScreenParameters")); };
    QObject::connect(&app, &QGuiApplication::screenAdded, &delegate, screensChanged);
    QObject::connect(&app, &QGuiApplication::screenRemoved, &delegate, screensChanged);
    // The delegate is asked when the last window has closed (logging runs by then); Qt reads its
    // answer after this signal.
    app.setQuitOnLastWindowClosed(true);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &delegate, [&app, &delegate] {
        app.setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    });
    // The login window observes the version reply, so it exists before the launch sequence asks.
    platform::DesktopUrlOpener browser;
    PendingDeviceCheck deviceCheck;
    LoginWindowController login(deviceCheck, browser);
    login.window();
    delegate.applicationDidFinishLaunching();
    for (const QString& url : urls)
        delegate.handleGetURLEvent(url);
    login.showWindow();
    return QApplication::exec();
}

}  // namespace velmora
