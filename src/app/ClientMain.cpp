#include "app/ClientMain.h"

#include "app/ClientRoot.h"
#include "app/FirstPaintProbe.h"
#include "app/Services.h"
#include "exam/ExamWebViewModule.h"
#include "platform/kiosk/X11KioskLock.h"
#include "runtime/Console.h"
#include "runtime/DeploymentConfig.h"
#include "widgets/UiTheme.h"
#include "widgets/toast/ToastOverlay.h"

#include <QApplication>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

namespace velmora {

namespace {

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

int runClient(int argc, char** argv, PlatformBackends& backends)
{
    ExamWebViewModule::prepareProcess();
    platform::X11KioskLock::prepareProcess();
    QApplication app(argc, argv);
    FirstPaintProbe::installIfAsked(app);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));

    Services services(backends);
    ClientRoot root(app, backends);
    // Taken before anything can wait; until the client runs, a request ends the start-up.
    root.takeTerminationRequests();

    const QStringList urls = urlArguments(QApplication::arguments());
    switch (const auto handOff = root.handToRunningClient(urls)) {
    case platform::RunningInstance::HandOff::NoRunningClient:
        break;
    case platform::RunningInstance::HandOff::Taken:
        return 0;
    case platform::RunningInstance::HandOff::Refused:
    case platform::RunningInstance::HandOff::Unanswered:
        printError(platform::RunningInstance::describe(handOff));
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
    root.listen();

    ui::applyDefaultFont(app);
    ToastOverlay::install();

    root.start(urls);
    return QApplication::exec();
}

}  // namespace velmora
