#include "common/FuzzSupport.h"

#include "app/FakePlatform.h"
#include "app/Services.h"
#include "network/gateway/GatewayBackend.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/DeploymentConfig.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace velmora::fuzz {

namespace {

// Requests are dropped unanswered: replies are fuzzed where they are parsed, not here.
class DroppingGateway final : public GatewayBackend {
public:
    void send(HttpMethod, const QString&, const Headers&, const QByteArray&, BodyCallback, ErrorCallback) override {}
    void cancelAll() override {}
};

struct Run {
    int argc = 1;
    char name[16] = "velmora-fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QTemporaryDir> scratch;
    // Never destroyed: tearing it down during exit races Qt's own teardown of its globals.
    QCoreApplication* app = nullptr;
    // The shared services on stand-in backends; never ended, like the application.
    velmora::FakePlatform platform;
    velmora::Services* services = nullptr;
    DroppingGateway gateway;
};

// Scratch folders are named after their process: a run that ends in a finding leaves its folder
// behind, and the next run removes it.
const QString kScratchPrefix = QStringLiteral("velmora-fuzz-");

void removeFoldersOfEndedRuns(const QString& base)
{
    const QStringList names = QDir(base).entryList({kScratchPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = name.mid(kScratchPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QDir(base + QLatin1Char('/') + name).removeRecursively();
    }
}

Run& run()
{
    static Run r;
    return r;
}

}  // namespace

void startApplication()
{
    Run& r = run();
    if (r.app)
        return;
    // Console lines go to standard output; libFuzzer reports on standard error.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Memory-backed where possible: the session store syncs every write to disk.
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    removeFoldersOfEndedRuns(base);
    r.scratch = std::make_unique<QTemporaryDir>(
        QStringLiteral("%1/%2%3-XXXXXX").arg(base, kScratchPrefix).arg(QCoreApplication::applicationPid()));
    if (!r.scratch->isValid())
        fail("no scratch folder");
    const QByteArray folder = r.scratch->path().toUtf8();
    qputenv("XDG_CONFIG_HOME", folder + "/config");
    qputenv("XDG_RUNTIME_DIR", folder);
    r.app = new QCoreApplication(r.argc, r.argv);
    r.services = new Services(r.platform);

    NetRequestClass::setBackend(&r.gateway);
    SystemCacheTools::setStorePath(r.scratch->filePath(QStringLiteral("session.ini")));
    DeploymentConfig config;
    config.gatewayBase = QStringLiteral("http://127.0.0.1:9/");
    config.messagingHost = QStringLiteral("127.0.0.1:9");
    config.storageEndpointTemplate = QStringLiteral("http://127.0.0.1:9/{bucket}");
    DeploymentConfig::setCurrent(config);
    // A synchronised clock answers time requests at once instead of asking the gateway.
    UtilTools::settingInitTimeValue(QDateTime::currentMSecsSinceEpoch());
}

void storeNowhere()
{
    SystemCacheTools::setStorePath(QStringLiteral("/dev/null/velmora/session.ini"));
}

QString scratchFolder()
{
    return run().scratch->path();
}

QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.left(2000).toLocal8Bit().constData());
    std::abort();
}

}  // namespace velmora::fuzz
