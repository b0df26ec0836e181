#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace velmora {

class VideoSurfaceWindow;

// Shows the newest camera picture, like VideoFrameView, on a surface of its own inside the view.
// For a window that also holds a web view: every repaint of such a window composes it again in
// full through OpenGL, so a picture drawn as a widget would have the whole window composed at the
// camera's frame rate; a picture on its own surface repaints only that surface.
class SurfaceVideoView : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceVideoView(QWidget* parent = nullptr);

    const QImage& frame() const;
    int framesShown() const { return m_framesShown; }
    VideoSurfaceWindow* surface() const { return m_surface; }

public Q_SLOTS:
    void showFrame(const QImage& frame);
    // Back to the empty view, as before the first picture.
    void clear();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A new surface in a new container, showing the picture the old one showed.
    void makeSurface(const QImage& frame);
    // The window's own window on the X server; 0 before it has one.
    WId serverWindow() const;
    // The surface again, when its window was made again on the server without it.
    void keepSurfaceInWindow();

    VideoSurfaceWindow* m_surface = nullptr;  // owned by its container, a child widget
    QWidget* m_container = nullptr;
    QPointer<QWidget> m_watchedWindow;
    WId m_shownIn = 0;  // the server window the surface went into
    int m_framesShown = 0;
};

}  // namespace velmora
