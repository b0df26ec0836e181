#pragma once

#include <QImage>
#include <QWidget>

namespace velmora {

// Shows the newest camera picture, filling the view (cropped to keep its proportions). Connect the
// device manager's cameraFrame to showFrame; the connection ends with the view.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget* parent = nullptr);

    const QImage& frame() const { return m_frame; }
    int framesShown() const { return m_framesShown; }

public Q_SLOTS:
    void showFrame(const QImage& frame);
    // Back to the empty view, as before the first picture.
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    int m_framesShown = 0;
};

}  // namespace velmora
