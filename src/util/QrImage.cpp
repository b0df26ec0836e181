/*
 * Encodes text with libqrencode into a greyscale image of one pixel per module, framed by a white
 * quiet zone. scaled() then enlarges it with smoothing off so the module edges stay hard, and
 * forString chains the two. A null image passes through as null.
 */
#include "util/QrImage.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace velmora {

namespace {
struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
}  // namespace

QImage QrImage::generate(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return {};
    // Version 0 lets the library pick the smallest symbol that holds the bytes at level H; a null
    // result means encoding failed.
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_H));
    if (!code)
        return {};

    const int width = code->width;
    // For example, a 21-module symbol becomes a 29×29 image with four white modules on each side.
    const int side = width + 2 * kQuietZone;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < width; ++y) {
        uchar* line = image.scanLine(y + kQuietZone);
        for (int x = 0; x < width; ++x) {
            // Bit 0 of each byte: 1 = dark module.
            if (code->data[y * width + x] & 0x01)
                line[x + kQuietZone] = 0;
        }
    }
    return image;
}

QImage QrImage::scaled(const QImage& generated, double size)
{
    if (generated.isNull() || size <= 0)
        return {};
    const int w = generated.width();
    const int h = generated.height();
    // The smaller ratio keeps the image inside size × size: a 29-pixel image at size 200 gets
    // scale 6.897 and comes out 200×200, so its modules are 6 or 7 pixels wide.
    const double scale = std::min(size / w, size / h);
    // Rounded, not truncated: size / W * W can land just below the whole number.
    const int outW = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int outH = std::max(1, static_cast<int>(std::lround(h * scale)));

    QImage bitmap(outW, outH, QImage::Format_Grayscale8);
    bitmap.fill(255);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(QRectF(0, 0, outW, outH), generated.convertToFormat(QImage::Format_Grayscale8));
    painter.end();
    return bitmap;
}

QImage QrImage::forString(const QString& text, double size)
{
    return scaled(generate(text), size);
}

}  // namespace velmora
