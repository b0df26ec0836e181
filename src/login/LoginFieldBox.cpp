/*
 * Paints a rounded field background that switches between a faint fill and a white fill with a
 * blue stroke whenever setFilled changes the state.
 */
#include "login/LoginFieldBox.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr double kRadius = 7.5;
constexpr double kBorderWidth = 1;
const QColor kEmptyBackground(0, 0, 0, qRound(0.05 * 255));
const QColor kFilledBorder(22, 93, 255);

}  // namespace

LoginFieldBox::LoginFieldBox(QWidget* parent) : QWidget(parent) {}

void LoginFieldBox::setFilled(bool filled)
{
    // Repaints only on a real change.
    if (m_filled == filled)
        return;
    m_filled = filled;
    update();
}

void LoginFieldBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the box, as a layer border is.
    const double inset = kBorderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    // Shrinking the radius by the inset keeps the stroke's outer edge on the kRadius curve: with a
    // 1 px border the path is inset by 0.5 and rounded at 7.0.
    path.addRoundedRect(box, kRadius - inset, kRadius - inset);
    painter.fillPath(path, m_filled ? QColor(Qt::white) : kEmptyBackground);
    if (m_filled) {
        painter.setPen(QPen(kFilledBorder, kBorderWidth));
        painter.drawPath(path);
    }
}

}  // namespace velmora
