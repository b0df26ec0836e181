#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace velmora {

// Pictures for upload: scaled down to a fixed width, encoded as JPEG. Any thread.
class CaptureImages {
public:
    static constexpr int kScreenshotWidth = 1440;
    static constexpr int kFacePictureWidth = 640;

    // The size of `source` at `width`, proportions kept, the height truncated to whole pixels.
    static QSize sizeAtWidth(const QSize& source, int width);
    // The picture at that size, in 8-bit RGBA; null for a null picture.
    static QImage scaledToWidth(const QImage& source, int width);
    // JPEG with the encoder's default quality; empty for a null picture.
    static QByteArray jpeg(const QImage& image);
    // Both steps.
    static QByteArray jpegAtWidth(const QImage& source, int width) { return jpeg(scaledToWidth(source, width)); }
};

}  // namespace velmora
