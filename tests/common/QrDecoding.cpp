/*
 * Writes the image as a PNG into a temporary directory, runs zbarimg on it and returns the trimmed
 * output; each step that fails returns a bracketed reason instead.
 */
#include "common/QrDecoding.h"

#include <QProcess>
#include <QTemporaryDir>

namespace velmora::test {

QString decodeQr(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    if (!zbar.waitForFinished(30000))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

}  // namespace velmora::test
