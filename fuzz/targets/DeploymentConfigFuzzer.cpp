// Deployment configuration files, and the addresses the client derives from them.
#include "common/FuzzSupport.h"

#include "network/gateway/GatewayJson.h"
#include "network/messaging/MessagingSession.h"
#include "network/storage/StorageServiceConfiguration.h"
#include "runtime/DeploymentConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velmora;

// Every target starts the shared application once, before any input is run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

namespace {

const QString kSaltMark = QStringLiteral("Zq9SaltMarkZq9");

std::optional<DeploymentConfig> loadBytes(const QByteArray& bytes, QString* error)
{
    const QString path = fuzz::scratchFolder() + QStringLiteral("/deployment.json");
    {
        // The inner scope closes the file before the load, so the written bytes are on disk when
        // `load` reads the path. A short or failed write stops the run rather than letting the
        // loader see an old file.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            fuzz::fail("cannot write the configuration file");
    }
    return DeploymentConfig::load(path, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QString error;
    const std::optional<DeploymentConfig> config = loadBytes(bytes, &error);
    // A rejected file must come with an error text. The raw input is what the failed check
    // reports.
    if (!config) {
        FUZZ_CHECK(!error.isEmpty(), QString::fromUtf8(bytes));
    } else {
        // Any accepted file must give a gateway base that ends in '/'.
        FUZZ_CHECK(config->gatewayBase.endsWith(QLatin1Char('/')), config->gatewayBase);
        // `messagingAddress` runs while the loaded configuration is current. The earlier one is
        // put back afterwards, so later inputs start from the same state.
        const DeploymentConfig before = DeploymentConfig::current();
        DeploymentConfig::setCurrent(*config);
        MessagingSession::messagingAddress();
        DeploymentConfig::setCurrent(before);
        QString storageError;
        // The storage template is tried with a fixed application id and region. `objectUrl` is
        // reached only when `make` accepts the template.
        if (const auto storage = storage::StorageServiceConfiguration::make(
                QStringLiteral("app"), QStringLiteral("region-1"), config->storageEndpointTemplate, &storageError))
            storage->objectUrl(QStringLiteral("bucket"), QStringLiteral("exam/1/face_1.jpg"), &storageError);
    }

    // The salt is a secret: the same file with a recognisable salt must give no error text that
    // shows it.
    QJsonObject object = gateway::decodeReply(bytes).toObject();
    // This runs only when the input decodes to an object holding "signingSalt". A non-object reply
    // gives an empty object here. The salt is swapped for the marker and the file is reloaded, and
    // no error text may then contain the marker.
    if (object.contains(QStringLiteral("signingSalt"))) {
        object.insert(QStringLiteral("signingSalt"), kSaltMark);
        QString markedError;
        loadBytes(QJsonDocument(object).toJson(QJsonDocument::Compact), &markedError);
        FUZZ_CHECK(!markedError.contains(kSaltMark), markedError);
    }
    return 0;
}
