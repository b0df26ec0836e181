#include "widgets/SurfaceVideoView.h"

#include "widgets/VideoSurfaceWindow.h"

#include <QVBoxLayout>

namespace velmora {

SurfaceVideoView::SurfaceVideoView(QWidget* parent) : QWidget(parent), m_surface(new VideoSurfaceWindow)
{
    // The container takes the surface: it ends with this view.
    QWidget* container = QWidget::createWindowContainer(m_surface, this);
    container->setObjectName(QStringLiteral("videoSurface"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
}

const QImage& SurfaceVideoView::frame() const
{
    return m_surface->frame();
}

void SurfaceVideoView::showFrame(const QImage& frame)
{
    if (frame.isNull())
        return;
    ++m_framesShown;
    m_surface->setFrame(frame);
}

void SurfaceVideoView::clear()
{
    m_surface->setFrame(QImage());
}

}  // namespace velmora
