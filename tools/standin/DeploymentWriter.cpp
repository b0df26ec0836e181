#include "DeploymentWriter.h"

#include <QFile>
#include <QJsonDocument>

namespace velmora::standin {

QJsonObject deploymentJson(const DeploymentValues& values)
{
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(values.httpPort);
    QJsonObject json{
        {QStringLiteral("gatewayBase"), origin + '/'},
        {QStringLiteral("signingSalt"), values.salt},
        {QStringLiteral("messagingHost"), QStringLiteral("127.0.0.1:%1").arg(values.wsPort)},
        {QStringLiteral("messagingScheme"), QStringLiteral("ws")},
        {QStringLiteral("examPageHost"), values.examPageHost.isEmpty() ? origin : values.examPageHost},
        {QStringLiteral("downloadHost"), values.downloadHost.isEmpty() ? origin : values.downloadHost},
        {QStringLiteral("storageEndpointTemplate"), values.storageEndpointTemplate},
    };
    // An empty mediaServer leaves the key out entirely rather than writing an empty string.
    if (!values.mediaServer.isEmpty())
        json.insert(QStringLiteral("mediaServer"), values.mediaServer);
    return json;
}

bool writeDeploymentFile(const QString& path, const DeploymentValues& values, QString* error)
{
    // Removed first, so the new file is created with owner-only rights before the salt is written.
    if (QFile::exists(path) && !QFile::remove(path)) {
        if (error)
            *error = QStringLiteral("cannot replace %1").arg(path);
        return false;
    }
    QFile file(path);
    // NewOnly fails if something appeared at the path after the removal, instead of writing into
    // it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray text = QJsonDocument(deploymentJson(values)).toJson(QJsonDocument::Indented);
    // A short write and a failed flush both count as failure.
    if (file.write(text) != text.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace velmora::standin
