/*
 * Lays out a video tile. The hosting view fills the widget, and a disabled slider raised above it
 * shows the volume along the bottom.
 */
#include "widgets/CustomView.h"

#include <cmath>

namespace velmora {

namespace {

constexpr int kSliderHeight = 16;

}  // namespace

CustomView::CustomView(QWidget* parent) : QWidget(parent)
{
    hostingView = new QWidget(this);
    volumnSlider = new QSlider(Qt::Horizontal, this);
    // Volume levels run up to 255; the slider only shows them.
    volumnSlider->setRange(0, 255);
    volumnSlider->setEnabled(false);
    volumnSlider->raise();
}

void CustomView::setVolumnValue(float value)
{
    // Rounds to the nearest level, so 127.6 shows as 128.
    if (volumnSlider)
        volumnSlider->setValue(static_cast<int>(std::lround(value)));
}

void CustomView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (hostingView)
        hostingView->setGeometry(rect());
    // The slider has 8-point side margins and sits 4 above the bottom edge. On a 200 × 100 tile it
    // lands at (8, 80) and is 184 wide.
    if (volumnSlider)
        volumnSlider->setGeometry(8, height() - kSliderHeight - 4, width() - 16, kSliderHeight);
}

}  // namespace velmora
