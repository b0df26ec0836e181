#include "exam/ExamWebViewModule.h"

#include "support/logging/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent>

#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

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
    QStringList present;
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile())
            present << path;
    }
    return present;
}

// The module once loaded, kept for the run (the loader belongs to the application): views made by
// it may live until the process ends. One per process, as the library is.
struct Loaded {
    ExamWebViewFactory* factory = nullptr;
    QString error;
};

Loaded& loaded()
{
    static Loaded module;
    return module;
}

ExamWebViewFactory* instantiate(const QStringList& paths, QString* error)
{
    QStringList problems;
    for (const QString& path : paths) {
        auto* candidate = new QPluginLoader(path, QCoreApplication::instance());
        if (auto* factory = qobject_cast<ExamWebViewFactory*>(candidate->instance()))
            return factory;
        problems << candidate->errorString();
        delete candidate;
    }
    if (error)
        *error = problems.isEmpty() ? QStringLiteral("web view module %1 not found")
                                          .arg(QString::fromLatin1(ExamWebViewModule::kFileName))
                                    : problems.join(QStringLiteral("; "));
    return nullptr;
}

// The warm-up's course; lives on the main thread.
class WarmUp {
public:
    enum class Stage { NotBegun, Loading, Starting, Ended };

    static WarmUp& shared()
    {
        static WarmUp warmUp;
        return warmUp;
    }

    Stage stage() const { return m_stage; }

    void begin()
    {
        if (m_stage != Stage::NotBegun)
            return;
        m_stage = Stage::Loading;
        m_clock.start();
        // Receives the worker's result and the steps' turns; gone with the application.
        m_anchor = new QFutureWatcher<QStringList>(QCoreApplication::instance());
        QObject::connect(m_anchor, &QFutureWatcher<QStringList>::finished, m_anchor,
                         [this] { librariesLoaded(m_anchor->result()); });
        // The libraries' loading and relocation (the web engine's alone is well over 100 MiB) is
        // the part that may run off the main thread; the plug-in's instance is made on it later,
        // finding them loaded. The worker touches nothing of the client's, so it may outlive it.
        m_anchor->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [paths = candidates()] {
            QStringList loadable;
            for (const QString& path : paths) {
                QLibrary library(path);
                library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
                if (library.load())
                    loadable << path;
            }
            return loadable.isEmpty() ? paths : loadable;
        }));
    }

    void whenEnded(const QObject* context, std::function<void()> ready)
    {
        if (m_stage == Stage::Ended) {
            ready();
            return;
        }
        m_waiting.emplace_back(QPointer<const QObject>(context), context != nullptr, std::move(ready));
        begin();
    }

private:
    void librariesLoaded(const QStringList& paths)
    {
        const qint64 loading = m_clock.elapsed();
        Loaded& module = loaded();
        if (!module.factory)
            module.factory = instantiate(paths, &module.error);
        if (!module.factory) {
            VLOG_WARN(QStringLiteral("web view: module not loaded: %1").arg(module.error));
            end();
            return;
        }
        if (module.factory->loadedOnMainThread())
            VLOG_WARN(QStringLiteral("web view: module loaded on the main thread in %1 ms").arg(loading));
        else
            VLOG_INFO(QStringLiteral("web view: module loaded off the main thread in %1 ms").arg(loading));
        m_stage = Stage::Starting;
        step();
    }

    // One step of the engine's start a loop turn: the loop answers between them.
    void step()
    {
        if (loaded().factory->startEngineStep()) {
            VLOG_INFO(QStringLiteral("web view: engine started %1 ms after the warm-up began").arg(m_clock.elapsed()));
            end();
            return;
        }
        QMetaObject::invokeMethod(m_anchor, [this] { step(); }, Qt::QueuedConnection);
    }

    // Whoever waits goes on a loop turn of its own, not on the last step's.
    void end()
    {
        m_stage = Stage::Ended;
        for (auto& [context, bound, ready] : std::exchange(m_waiting, {})) {
            QMetaObject::invokeMethod(
                m_anchor,
                [context = context, bound = bound, ready = std::move(ready)] {
                    if (!bound || context)
                        ready();
                },
                Qt::QueuedConnection);
        }
    }

    Stage m_stage = Stage::NotBegun;
    QElapsedTimer m_clock;
    QFutureWatcher<QStringList>* m_anchor = nullptr;
    std::vector<std::tuple<QPointer<const QObject>, bool, std::function<void()>>> m_waiting;
};

}  // namespace

void ExamWebViewModule::prepareProcess()
{
    // Chromium refuses to start its sandbox as root (the headless test machines run as root).
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Set by the engine's start to this value.
    if (!qEnvironmentVariableIsSet("force_s3tc_enable"))
        qputenv("force_s3tc_enable", "true");
}

void ExamWebViewModule::warmUp()
{
    WarmUp::shared().begin();
}

void ExamWebViewModule::whenWarm(const QObject* context, std::function<void()> ready)
{
    WarmUp::shared().whenEnded(context, std::move(ready));
}

bool ExamWebViewModule::isWarm()
{
    return WarmUp::shared().stage() == WarmUp::Stage::Ended;
}

ExamWebViewFactory* ExamWebViewModule::factory(QString* error)
{
    Loaded& module = loaded();
    if (!module.factory)
        module.factory = instantiate(candidates(), &module.error);
    if (!module.factory && error)
        *error = module.error;
    return module.factory;
}

}  // namespace velmora
