#include "PrivateFile.h"

#include <QFile>

namespace velmora::tools {

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // Rights given to open() only apply to a file it creates, and an old file may be wider open or a
    // link elsewhere: remove it and create afresh, refusing anything that appears in between.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace velmora::tools
