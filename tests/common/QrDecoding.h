#pragma once

#include <QImage>
#include <QString>

namespace velmora::test {

// Decodes a QR image with zbarimg (Debian zbar-tools), a decoder independent of our encoder.
// On failure the text says why, in angle brackets, so a comparison shows it.
QString decodeQr(const QImage& image);

}  // namespace velmora::test
