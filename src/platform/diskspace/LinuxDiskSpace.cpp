/*
 * Measures free bytes with statvfs on the nearest existing folder at or above the one asked for,
 * multiplying fragment size by free blocks.
 */
#include "platform/diskspace/LinuxDiskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace velmora::platform {

std::optional<quint64> LinuxDiskSpace::freeBytes(const QString& folder) const
{
    if (folder.isEmpty())
        return std::nullopt;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // For example, /data/new/sub with only /data present is measured at /data; reaching the root
    // ends the climb.
    while (!QFileInfo::exists(path) && !QDir(path).isRoot())
        path = QFileInfo(path).absolutePath();

    struct statvfs figures {};
    if (::statvfs(QFile::encodeName(path).constData(), &figures) != 0)
        return std::nullopt;
    return static_cast<quint64>(figures.f_frsize) * static_cast<quint64>(figures.f_bfree);
}

}  // namespace velmora::platform
