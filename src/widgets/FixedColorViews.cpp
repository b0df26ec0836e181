/*
 * Paints flat-colour views and two tab-like shapes. FillView fills the area being repainted with
 * one fixed colour, and its four subclasses only choose that colour. ZoomView and ZoonLeftView
 * list their corner points with y counting up, flip them into widget coordinates and fill the
 * outline antialiased.
 */
#include "widgets/FixedColorViews.h"

#include "widgets/ColorHex.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPolygonF>

#include <initializer_list>

namespace velmora {

namespace {

// The shapes are given with y counting up from the bottom; widgets count down from the top.
QPolygonF fromBottomLeft(double height, std::initializer_list<QPointF> points)
{
    QPolygonF polygon;
    for (const QPointF& p : points)
        polygon << QPointF(p.x(), height - p.y());
    return polygon;
}

void fillShape(QWidget& widget, const QPolygonF& outline, const QColor& fill)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    // The thin outline is not drawn: only the fill shows.
    painter.fillPath(path, fill);
}

}  // namespace

FillView::FillView(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
{
    // The widget is marked opaque only for a fully opaque colour. Qt then skips painting what lies
    // beneath it, while a translucent fill still lets its parent show through.
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
}

void FillView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_color);
}

SplitView::SplitView(QWidget* parent) : FillView(ColorHex::colorWithRGB(0xE5E6EB), parent) {}
TopView::TopView(QWidget* parent) : FillView(ColorHex::colorWithRGB(0xE8F3FF), parent) {}
BackgroundView::BackgroundView(QWidget* parent) : FillView(ColorHex::colorWithRGB(0xF2F3F5), parent) {}
VideoView::VideoView(QWidget* parent) : FillView(ColorHex::colorWithRGB(0xFBFBFC), parent) {}

ZoomView::ZoomView(QWidget* parent) : QWidget(parent) {}

QPolygonF ZoomView::outline() const
{
    const double w = width();
    const double h = height();
    // The body stops 15 short of the right edge, and a notch reaches out to 10 short of it at 13
    // from the top. On a 100 × 40 view the body ends at x 85 and the tip sits at (90, 13).
    return fromBottomLeft(h, {{w - 15, h - 1}, {w - 15, h - 8}, {w - 10, h - 13}, {w - 15, h - 18}, {w - 15, 0},
                              {0, 0}, {0, h - 1}});
}

void ZoomView::paintEvent(QPaintEvent* /*event*/)
{
    // The notched shape is filled at one tenth opacity.
    fillShape(*this, outline(), ColorHex::colorWithRGB(0x2985E6, 0.1));
}

ZoonLeftView::ZoonLeftView(QWidget* parent) : QWidget(parent) {}

QPolygonF ZoonLeftView::outline() const
{
    const double w = width();
    const double h = height();
    // This is a mirror of ZoomView's shape. The notch points left, with its tip at x 0 and 13 from
    // the top. The body runs from x 5 to 10 short of the right edge and is inset one pixel at the
    // top and bottom.
    return fromBottomLeft(h, {{5, h - 1}, {5, h - 8}, {0, h - 13}, {5, h - 18}, {5, 1}, {w - 10, 1}, {w - 10, h - 1}});
}

void ZoonLeftView::paintEvent(QPaintEvent* /*event*/)
{
    fillShape(*this, outline(), QColor(Qt::white));
}

}  // namespace velmora
