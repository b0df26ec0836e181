/*
 * Loads deployment settings from a size-bounded JSON file and keeps the run's current copy in the
 * service slot. load reads and parses the file, copies each known text key into a fresh config and
 * requires a non-empty gatewayBase. current and setCurrent copy the whole struct in and out under
 * one mutex, so a reader never sees a half-written config.
 */
#include "runtime/DeploymentConfig.h"

#include "runtime/RegularFile.h"
#include "runtime/ServiceSlot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <mutex>
#include <utility>

namespace velmora {

namespace {
std::mutex g_mutex;
// The configuration of this run is one of the services.
DeploymentConfig& storage()
{
    return ServiceSlot<DeploymentConfig>::get();
}

// A deployment file is a few hundred bytes; the bound keeps a wrong path from filling the memory.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Names a JSON type for error text. Strings and undefined values fall to the default, though load
// calls this only for defined non-string values.
QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return QStringLiteral("a text");
    }
}
}  // namespace

std::optional<DeploymentConfig> DeploymentConfig::load(const QString& path, QString* error)
{
    // Every failure goes through fail, which stores the reason only when the caller passed an
    // error pointer.
    auto fail = [error](const QString& why) -> std::optional<DeploymentConfig> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString readError;
    const auto bytes = readRegularFile(path, kMaxFileBytes, &readError);
    if (!bytes)
        return fail(readError);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    // The offset is the position of the parse error within the file's bytes.
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1 is not valid JSON: %2 at byte %3")
                        .arg(path, parseError.errorString())
                        .arg(parseError.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("%1 does not hold a JSON object").arg(path));
    const QJsonObject o = doc.object();
    DeploymentConfig config;
    // Each key is paired with the field it fills; a new text setting needs only one entry here.
    const std::pair<const char*, QString*> texts[] = {
        {"gatewayBase", &config.gatewayBase},
        {"signingSalt", &config.signingSalt},
        {"messagingHost", &config.messagingHost},
        {"messagingScheme", &config.messagingScheme},
        {"examPageHost", &config.examPageHost},
        {"downloadHost", &config.downloadHost},
        {"storageEndpointTemplate", &config.storageEndpointTemplate},
        {"mediaServer", &config.mediaServer},
    };
    for (const auto& [key, target] : texts) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (value.isUndefined())
            continue;  // absent keys keep their default
        // A present key of the wrong type fails the whole load. For example, "gatewayBase": 5
        // reports that it must be a text, not a number.
        if (!value.isString())
            return fail(QStringLiteral("%1: %2 must be a text, not %3").arg(path, QLatin1String(key), typeName(value)));
        *target = value.toString();
    }
    // gatewayBase has no default, so a missing key and an empty value are reported separately.
    if (!o.contains(QLatin1String("gatewayBase")))
        return fail(QStringLiteral("%1: gatewayBase is missing").arg(path));
    if (config.gatewayBase.isEmpty())
        return fail(QStringLiteral("%1: gatewayBase is empty").arg(path));
    if (!config.gatewayBase.endsWith('/'))
        config.gatewayBase += '/';
    return config;
}

QString DeploymentConfig::defaultPath()
{
    // An empty VELMORA_CONFIG counts as unset.
    const QString fromEnv = qEnvironmentVariable("VELMORA_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/velmora/deployment.json";
}

DeploymentConfig DeploymentConfig::current()
{
    // Returns a copy, so the caller keeps a consistent snapshot after the lock is released.
    std::lock_guard lock(g_mutex);
    return storage();
}

void DeploymentConfig::setCurrent(const DeploymentConfig& config)
{
    std::lock_guard lock(g_mutex);
    storage() = config;
}

}  // namespace velmora
