#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Reads a whole regular file of at most `maxBytes`. A FIFO, a device or a folder is refused at once
// instead of blocking or reading without end; the error names the path and what is wrong.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* error = nullptr);

}  // namespace velmora
