#include "widgets/SurfaceVideoView.h"

#include "widgets/VideoSurfaceWindow.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora {

SurfaceVideoView::SurfaceVideoView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    makeSurface(QImage());
}

void SurfaceVideoView::makeSurface(const QImage& frame)
{
    delete m_container;
    m_surface = new VideoSurfaceWindow;
    m_surface->setFrame(frame);
    // The container takes the surface: it ends with this view.
    m_container = QWidget::createWindowContainer(m_surface, this);
    m_container->setObjectName(QStringLiteral("videoSurface"));
    layout()->addWidget(m_container);
    if (isVisible())
        m_container->show();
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

void SurfaceVideoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // The container has just put the surface into the window's server window.
    if (!m_shownIn)
        m_shownIn = serverWindow();
    // Checked once the window's own showing is over: the X platform makes a shown window's server
    // window again when its flags changed before (the kiosk lock keeps the window on top as it
    // shows), and the server destroys the surface with the old one.
    QMetaObject::invokeMethod(this, [this] { keepSurfaceInWindow(); }, Qt::QueuedConnection);
}

bool SurfaceVideoView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt also makes the window again when a child that draws through OpenGL first joins it (the
    // exam page's web view). Checked once the new window is complete.
    if (watched == m_watchedWindow && event->type() == QEvent::WinIdChange)
        QMetaObject::invokeMethod(this, [this] { keepSurfaceInWindow(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

WId SurfaceVideoView::serverWindow() const
{
    const QWindow* shownIn = window()->windowHandle();
    return shownIn && shownIn->handle() ? shownIn->winId() : 0;
}

void SurfaceVideoView::keepSurfaceInWindow()
{
    if (!isVisible())
        return;
    const WId now = serverWindow();
    if (!now || now == m_shownIn)
        return;
    makeSurface(m_surface->frame());
    m_shownIn = now;
}

}  // namespace velmora
