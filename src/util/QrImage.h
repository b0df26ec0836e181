#pragma once

#include <QImage>
#include <QString>

namespace velmora {

// QR-code images for the pairing and download panels: one pixel per module as generated, then
// blown up with nearest-neighbour scaling so the module edges stay sharp.
class QrImage {
public:
    // Modules of white margin around the symbol (the quiet zone readers need).
    static constexpr int kQuietZone = 4;

    // The code of the text's UTF-8 bytes at error correction level H, one pixel per module,
    // black on white, quiet zone included. A null image when the text cannot be encoded
    // (empty or too long).
    static QImage generate(const QString& text);
    // Scales a generated image by min(size / W, size / H) without interpolation into an 8-bit
    // grey image without alpha.
    static QImage scaled(const QImage& generated, double size);
    // generate() then scaled(); null when the text cannot be encoded.
    static QImage forString(const QString& text, double size);
};

}  // namespace velmora
