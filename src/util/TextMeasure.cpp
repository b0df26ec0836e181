/*
 * Measures word-wrapped text with QFontMetricsF inside a box; width() and height() set one side of
 * the box to a large finite bound and read the other side of the result.
 */
#include "util/TextMeasure.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// Qt lays text out in 26.6 fixed point, so "unbounded" has to stay well below 2^25.
constexpr double kUnbounded = 1.0e6;
}  // namespace

QFont TextMeasure::systemFont(double points)
{
    QFont font = QGuiApplication::font();
    // Points are used as pixels, rounded and at least 1, so 13.4 gives 13 and 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    return font;
}

QSizeF TextMeasure::measure(const QString& text, const QFont& font, const QSizeF& box)
{
    if (text.isEmpty())
        return {0, 0};
    const QFontMetricsF metrics(font);
    // Box sides that are larger or infinite are clamped to the bound before layout.
    const QSizeF bounded(std::min(box.width(), kUnbounded), std::min(box.height(), kUnbounded));
    const QRectF rect = metrics.boundingRect(QRectF(QPointF(0, 0), bounded), Qt::TextWordWrap, text);
    return rect.size();
}

double TextMeasure::width(double height, double fontPoints, const QString& text)
{
    return measure(text, systemFont(fontPoints), QSizeF(kUnbounded, height)).width();
}

double TextMeasure::height(double width, double fontPoints, const QString& text)
{
    return measure(text, systemFont(fontPoints), QSizeF(width, kUnbounded)).height();
}

}  // namespace velmora
