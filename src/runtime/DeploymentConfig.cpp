#include "runtime/DeploymentConfig.h"

#include "runtime/ServiceSlot.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <mutex>

namespace velmora {

namespace {
std::mutex g_mutex;
// The configuration of this run is one of the services.
DeploymentConfig& storage()
{
    return ServiceSlot<DeploymentConfig>::get();
}
}  // namespace

std::optional<DeploymentConfig> DeploymentConfig::load(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<DeploymentConfig> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        return fail(QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString()));
    const QJsonObject o = doc.object();
    DeploymentConfig config;
    config.gatewayBase = o.value("gatewayBase").toString();
    config.signingSalt = o.value("signingSalt").toString();
    config.messagingHost = o.value("messagingHost").toString();
    config.messagingScheme = o.value("messagingScheme").toString(QStringLiteral("wss"));
    config.examPageHost = o.value("examPageHost").toString();
    config.downloadHost = o.value("downloadHost").toString();
    config.storageEndpointTemplate = o.value("storageEndpointTemplate").toString();
    if (config.gatewayBase.isEmpty())
        return fail(QStringLiteral("%1: gatewayBase is missing").arg(path));
    if (!config.gatewayBase.endsWith('/'))
        config.gatewayBase += '/';
    return config;
}

QString DeploymentConfig::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("VELMORA_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/velmora/deployment.json";
}

DeploymentConfig DeploymentConfig::current()
{
    std::lock_guard lock(g_mutex);
    return storage();
}

void DeploymentConfig::setCurrent(const DeploymentConfig& config)
{
    std::lock_guard lock(g_mutex);
    storage() = config;
}

}  // namespace velmora
