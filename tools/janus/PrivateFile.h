#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::tools {

// Writes a file only its owner may read (0600 from its creation, so the content is never readable
// by others, not even for a moment). Whatever was at the path before, a link included, is replaced.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

}  // namespace velmora::tools
