/*
 * Keeps the latest camera picture and paints it over a black fill, scaled to cover the whole view.
 */
#include "widgets/VideoFrameView.h"

#include <QPainter>

namespace velmora {

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent)
{
    // Every paint covers the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoFrameView::showFrame(const QImage& frame)
{
    // A null picture is dropped, so the last picture stays on screen and the count is unchanged.
    if (frame.isNull())
        return;
    m_frame = frame;
    ++m_framesShown;
    update();
}

void VideoFrameView::clear()
{
    m_frame = QImage();
    update();
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // The picture is scaled to cover the view: a 4:3 picture in a square view takes the view's
    // height, and its sides are cut equally.
    const QSize filled = m_frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

}  // namespace velmora
