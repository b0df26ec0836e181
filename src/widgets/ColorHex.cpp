/*
 * Unpacks packed integers into QColor channels. For example, 0x80FF0000 through colorWithRGBA
 * gives red with alpha 128.
 */
#include "widgets/ColorHex.h"

namespace velmora {

QColor ColorHex::colorWithRGB(quint32 rgb)
{
    return colorWithRGB(rgb, 1.0);
}

QColor ColorHex::colorWithRGB(quint32 rgb, double alpha)
{
    QColor color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    // An alpha outside 0–1 is clamped first: 1.5 becomes 1.
    color.setAlphaF(static_cast<float>(qBound(0.0, alpha, 1.0)));
    return color;
}

QColor ColorHex::colorWithRGBA(quint32 argb)
{
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

}  // namespace velmora
