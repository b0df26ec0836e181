#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace velmora {

// Measures multi-line text in the system font, sizes in points (one point is one device-independent
// pixel, as on the screens the layouts were drawn for).
class TextMeasure {
public:
    // The system font at the given size in points.
    static QFont systemFont(double points);
    // The size the text takes when laid out within the box, wrapping at words. Empty text: 0 × 0.
    static QSizeF measure(const QString& text, const QFont& font, const QSizeF& box);
    // Width of the text in the given height (unbounded width).
    static double width(double height, double fontPoints, const QString& text);
    // Height of the text in the given width (unbounded height).
    static double height(double width, double fontPoints, const QString& text);
};

}  // namespace velmora
