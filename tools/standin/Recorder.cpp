/*
 * Writes JSON lines into a private state folder. prepare() makes the folder before append() is
 * used, and an empty directory turns both into no-ops.
 */
#include "Recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <utility>

namespace velmora::standin {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

Recorder::Recorder(QString directory) : m_directory(std::move(directory)) {}

bool Recorder::prepare(QString* error)
{
    if (!isEnabled())
        return true;
    // mkpath also succeeds for a folder that already exists, and its mode is then set to 0700 all
    // the same.
    if (!QDir().mkpath(m_directory)
        || !QFile::setPermissions(m_directory, kOwnerOnly | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("cannot make the state folder %1").arg(m_directory);
        return false;
    }
    return true;
}

void Recorder::append(const QString& fileName, const QJsonObject& entry) const
{
    if (!isEnabled())
        return;
    QFile file(QDir(m_directory).filePath(fileName));
    // Each entry opens and closes the file on its own, so a failed open silently drops only that
    // entry; new files are created 0600.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        return;
    const QJsonObject line{{QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch()}, {QStringLiteral("entry"), entry}};
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

}  // namespace velmora::standin
