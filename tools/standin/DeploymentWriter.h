#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::standin {

// The client's deployment file pointing at this stand-in.
struct DeploymentValues {
    quint16 httpPort = 0;
    quint16 wsPort = 0;
    QString salt;
    QString examPageHost;             // empty: the stand-in's own origin
    QString downloadHost;             // empty: the stand-in's own origin
    QString storageEndpointTemplate;  // passed through as given
    QString mediaServer = {};         // the room's gateway; empty: no room, the key is left out
};

QJsonObject deploymentJson(const DeploymentValues& values);

// Writes the file afresh with mode 0600 (it holds the salt); false with a reason on failure.
bool writeDeploymentFile(const QString& path, const DeploymentValues& values, QString* error);

}  // namespace velmora::standin
