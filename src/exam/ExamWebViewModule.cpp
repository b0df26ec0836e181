#include "exam/ExamWebViewModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

namespace velmora {

namespace {

QStringList candidates()
{
    QStringList paths;
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_WEBVIEW_MODULE");
    if (!fromEnvironment.isEmpty())
        paths << fromEnvironment;
    const QDir here(QCoreApplication::applicationDirPath());
    paths << here.filePath(QString::fromLatin1(ExamWebViewModule::kFileName));
    paths << here.filePath(QStringLiteral("../lib/velmora/") + QString::fromLatin1(ExamWebViewModule::kFileName));
    return paths;
}

}  // namespace

ExamWebViewFactory* ExamWebViewModule::factory(QString* error)
{
    // Kept loaded for the run (the loader belongs to the application): views made by it may live
    // until the process ends.
    static ExamWebViewFactory* made = nullptr;
    if (made)
        return made;
    QStringList problems;
    for (const QString& path : candidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        auto* candidate = new QPluginLoader(path, QCoreApplication::instance());
        auto* factory = qobject_cast<ExamWebViewFactory*>(candidate->instance());
        if (factory) {
            made = factory;
            return made;
        }
        problems << candidate->errorString();
        delete candidate;
    }
    if (error)
        *error = problems.isEmpty() ? QStringLiteral("web view module %1 not found").arg(QString::fromLatin1(kFileName))
                                    : problems.join(QStringLiteral("; "));
    return nullptr;
}

}  // namespace velmora
