#pragma once

#include <QImage>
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

private:
    VideoSurfaceWindow* m_surface;  // owned by its container, a child widget
    int m_framesShown = 0;
};

}  // namespace velmora
