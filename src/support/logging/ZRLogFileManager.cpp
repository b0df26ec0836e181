/*
 * Manages the per-process log folder: it names files by their local start time, lists them newest
 * first, creates new ones without overwriting, and deletes old ones. Names and ages share one
 * stamp format, so creationTime reads back what createNewLogFile wrote. Collision suffixes order
 * files that share the same second.
 */
#include "support/logging/ZRLogFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace velmora::logging {

namespace {

const QString kNameFormat = QStringLiteral("yyyy.MM.dd-HH.mm.ss");
const QString kSuffix = QStringLiteral(".log");
constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString processName()
{
    // glibc's short name of the running program; an empty one falls back to a fixed name.
    const QString name = QString::fromLocal8Bit(program_invocation_short_name);
    return name.isEmpty() ? QStringLiteral("velmora") : name;
}

// Number after "_" in a name that had to avoid a taken one; 0 otherwise.
int collisionNumber(const QString& fileName)
{
    // For a stamp plus "_12.log", index 19 holds '_' and the text between it and ".log" parses as
    // 12; a plain stamp plus ".log" is 23 characters and gives 0.
    const qsizetype stamp = kNameFormat.size();
    if (fileName.size() <= stamp + kSuffix.size() || fileName.at(stamp) != u'_')
        return 0;
    return fileName.mid(stamp + 1, fileName.size() - stamp - 1 - kSuffix.size()).toInt();
}

}  // namespace

ZRLogFileManager::ZRLogFileManager(const QString& baseFolder)
{
    QString base = baseFolder;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    m_directory = QDir(base).filePath(QStringLiteral("ZRLog/Logs/") + processName());
}

QString ZRLogFileManager::newLogFileName(const QDateTime& time)
{
    return time.toLocalTime().toString(kNameFormat) + kSuffix;
}

bool ZRLogFileManager::isLogFile(const QString& fileName)
{
    return fileName.endsWith(kSuffix);
}

QDateTime ZRLogFileManager::creationTime(const QString& path)
{
    const QFileInfo info(path);
    // Only the first 19 characters are parsed, so a collision suffix doesn't spoil the date; a
    // name not in this form falls back to the modification time.
    const QDateTime named = QDateTime::fromString(info.fileName().left(kNameFormat.size()), kNameFormat);
    return named.isValid() ? named : info.lastModified();
}

QStringList ZRLogFileManager::sortedLogFilePaths() const
{
    struct Entry {
        QDateTime created;
        int collision;
        QString path;
    };
    std::vector<Entry> entries;
    const QDir dir(m_directory);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (isLogFile(info.fileName()))
            entries.push_back({creationTime(info.filePath()), collisionNumber(info.fileName()), info.filePath()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The > comparison gives descending order: newest first, and among equal times the higher
        // collision number, which was created later, comes first.
        return std::tie(a.created, a.collision, a.path) > std::tie(b.created, b.collision, b.path);
    });
    QStringList paths;
    for (const Entry& entry : entries)
        paths << entry.path;
    return paths;
}

QString ZRLogFileManager::createNewLogFile(const QDateTime& now) const
{
    // Folder permissions are set on every creation, even when the folder already existed.
    if (!QDir().mkpath(m_directory) || !QFile::setPermissions(m_directory, kFolderMode))
        return {};
    const QString stamp = now.toLocalTime().toString(kNameFormat);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = attempt == 0 ? stamp + kSuffix : QStringLiteral("%1_%2%3").arg(stamp).arg(attempt).arg(kSuffix);
        const QString path = QDir(m_directory).filePath(name);
        QFile file(path);
        // NewOnly fails when the name exists, so an existing file is never truncated or reused.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode))
            return path;
        if (!file.exists())
            return {};  // not writable: no point in trying other names
    }
    // After 1000 taken names the call gives up.
    return {};
}

void ZRLogFileManager::deleteOldLogFiles(const QString& currentPath) const
{
    const QStringList paths = sortedLogFilePaths();
    // Start with no deletions; each limit can only move the cut earlier.
    qsizetype firstToDelete = paths.size();
    if (maximumNumberOfLogFiles > 0)
        firstToDelete = std::min<qsizetype>(firstToDelete, maximumNumberOfLogFiles);
    if (logFilesDiskQuota > 0) {
        qint64 used = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            used += QFileInfo(paths.at(i)).size();
            // Sizes are summed newest first. With a 10 MB quota and files of 4, 4 and 3 MB, the
            // third reaches 11 MB, so it and every older file go.
            if (used > logFilesDiskQuota) {
                firstToDelete = std::min(firstToDelete, i);
                break;
            }
        }
    }
    for (qsizetype i = firstToDelete; i < paths.size(); ++i) {
        // The current file is kept even when it falls past a limit.
        if (paths.at(i) != currentPath)
            QFile::remove(paths.at(i));
    }
}

}  // namespace velmora::logging
