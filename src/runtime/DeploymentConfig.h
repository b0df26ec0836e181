#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Values that differ per deployment. Read from one JSON file: $VELMORA_CONFIG when set, otherwise
// deployment.json in the user's configuration folder for the client. The salt is never logged.
struct DeploymentConfig {
    QString gatewayBase;              // ends in "/"
    QString signingSalt;              // shared with the gateway
    QString messagingHost;            // host[:port] of the messaging channel
    QString messagingScheme = QStringLiteral("wss");
    QString examPageHost;             // origin of the exam page, e.g. https://exam.example
    QString downloadHost;             // where the upgrade sheet sends the examinee
    QString storageEndpointTemplate;  // e.g. https://{bucket}.cos.{region}.example
    QString mediaServer;              // WebSocket address of the audio/video room's gateway

    // Reads a configuration file: a regular file of JSON text, at most 1 MiB. The error text names
    // the file, what is wrong and the key concerned.
    static std::optional<DeploymentConfig> load(const QString& path, QString* error = nullptr);
    static QString defaultPath();

    // The configuration of this run (empty values until one is installed).
    static DeploymentConfig current();
    static void setCurrent(const DeploymentConfig& config);
};

}  // namespace velmora
