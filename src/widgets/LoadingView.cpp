#include "widgets/LoadingView.h"

#include "runtime/Scheduler.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

LoadingView::LoadingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

LoadingView::~LoadingView()
{
    m_ticker.cancel();
}

void LoadingView::start()
{
    // Built once; a stop before the first drawing keeps the ring still from the start.
    m_started = true;
    if (m_stopped)
        return;
    m_ticker = Scheduler::shared().every(kFrameInterval, this, [this] { tick(); });
}

void LoadingView::tick()
{
    const double step = 360.0 * static_cast<double>(kFrameInterval.count()) / static_cast<double>(kTurnDuration.count());
    m_angle = std::fmod(m_angle + step, 360.0);
    update();
}

void LoadingView::stopAnimation()
{
    m_stopped = true;
    m_ticker.cancel();
}

void LoadingView::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_started)
        start();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    // A positive turn goes counter-clockwise on screen.
    painter.rotate(-m_angle);
    painter.translate(-centre);

    // The circle of diameter h sits in the square (0, 0, h, h), inset by half the line.
    QPen pen(QColor(255, 255, 255, 51));
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(0.5, 0.5, h - 1.0, h - 1.0);
    // Qt angles run counter-clockwise from 3 o'clock in 1/16 degree; the arc covers 70 %.
    painter.drawArc(circle, 0, static_cast<int>(-0.7 * 360 * 16));
}

}  // namespace velmora
