/*
 * Paints the stored picture centred on a black window, scaled to cover it; a null picture leaves
 * the window black.
 */
#include "widgets/VideoSurfaceWindow.h"

#include <QPainter>

namespace velmora {

void VideoSurfaceWindow::setFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void VideoSurfaceWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area(QPoint(0, 0), size());
    painter.fillRect(area, Qt::black);
    if (m_frame.isNull())
        return;
    // The aspect ratio is kept by expanding, so any excess is cut evenly on both sides.
    const QSize filled = m_frame.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((area.width() - filled.width()) / 2, (area.height() - filled.height()) / 2), filled);
    painter.drawImage(target, m_frame);
}

}  // namespace velmora
