#pragma once

#include <QPointer>
#include <QSlider>
#include <QWidget>

namespace velmora {

// A video tile: the view a video picture is rendered into, with a volume slider over its foot.
class CustomView : public QWidget {
    Q_OBJECT
public:
    explicit CustomView(QWidget* parent = nullptr);

    void setVolumnValue(float value);
    QWidget* getHostView() const { return hostingView; }

    QPointer<QSlider> volumnSlider;
    QPointer<QWidget> hostingView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace velmora
