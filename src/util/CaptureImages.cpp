/*
 * Scales pictures to a given width with proportions kept and encodes them as JPEG in memory;
 * jpegAtWidth chains the two steps, and a failure yields a null image or empty bytes.
 */
#include "util/CaptureImages.h"

#include <QBuffer>
#include <QImageWriter>

namespace velmora {

QSize CaptureImages::sizeAtWidth(const QSize& source, int width)
{
    if (source.width() <= 0 || source.height() <= 0)
        return {};
    // For example, 1920×1081 at width 640 gives 640 / 1920 × 1081 = 360.33, so the size is
    // 640×360.
    return QSize(width, int(double(width) / source.width() * source.height()));
}

QImage CaptureImages::scaledToWidth(const QImage& source, int width)
{
    const QSize size = sizeAtWidth(source.size(), width);
    // A zero or negative width gives an empty size and therefore a null image.
    if (source.isNull() || size.isEmpty())
        return {};
    // RGB32 scales on Qt's fast paths and has no alpha the JPEG would drop anyway.
    const QImage opaque = source.hasAlphaChannel() ? source.convertToFormat(QImage::Format_RGB32) : source;
    return opaque.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray CaptureImages::jpeg(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image))
        return {};
    return bytes;
}

}  // namespace velmora
