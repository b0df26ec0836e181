#include "app/ClientMain.h"

#include "app/ClientRoot.h"
#include "app/Services.h"
#include "runtime/Console.h"
#include "runtime/DeploymentConfig.h"
#include "widgets/UiTheme.h"
#include "widgets/toast/ToastOverlay.h"

#include <QApplication>
#include <QUrl>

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

}  // namespace

int runClient(int argc, char** argv, PlatformBackends& backends)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));

    const QStringList urls = urlArguments(QApplication::arguments());
    Services services(backends);
    ClientRoot root(app, backends);
    if (!root.claimInstance(urls))
        return 0;  // the running client took the URLs

    QString configError;
    if (const auto config = DeploymentConfig::load(DeploymentConfig::defaultPath(), &configError))
        DeploymentConfig::setCurrent(*config);
    else
        Console::line(QStringLiteral("deployment configuration: %1").arg(configError));

    ui::applyDefaultFont(app);
    ToastOverlay::install();

    root.start(urls);
    return QApplication::exec();
}

}  // namespace velmora
