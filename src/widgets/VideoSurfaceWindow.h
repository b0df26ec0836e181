#pragma once

#include <QImage>
#include <QRasterWindow>

namespace velmora {

// A window of its own that paints the newest camera picture, filling it (cropped to keep its
// proportions). A new picture repaints this surface only.
class VideoSurfaceWindow final : public QRasterWindow {
    Q_OBJECT
public:
    VideoSurfaceWindow() = default;

    void setFrame(const QImage& frame);
    const QImage& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};

}  // namespace velmora
