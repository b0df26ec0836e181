#pragma once

#include <QColor>

namespace velmora {

// Colours from packed numbers.
struct ColorHex {
    // 0xRRGGBB, opaque.
    static QColor colorWithRGB(quint32 rgb);
    // 0xRRGGBB with the given opacity (0-1).
    static QColor colorWithRGB(quint32 rgb, double alpha);
    // 0xAARRGGBB.
    static QColor colorWithRGBA(quint32 argb);
};

}  // namespace velmora
