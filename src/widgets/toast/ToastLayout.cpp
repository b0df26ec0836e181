/*
 * Pure geometry for the toasts, computed from the host size and the measured text alone, without
 * touching any widget.
 */
#include "widgets/toast/ToastLayout.h"

namespace velmora {

QSizeF ToastLayout::textBox(const QSizeF& host)
{
    return {host.width() - 30, host.height() - 20};
}

QSizeF ToastLayout::textLabelSize(const QSizeF& measured, const QSizeF& box)
{
    // For a 400 × 300 host the box is 370 wide: text measured 100 × 16 gives a 110 × 16 label, and
    // text 500 wide is capped at 370.
    const double width = measured.width() < box.width() ? measured.width() + 10 : box.width();
    const double height = measured.height() < 20 ? measured.height() : measured.height() + 8;
    return {width, height};
}

QRectF ToastLayout::textToastFrame(const QSizeF& host, const QSizeF& labelSize)
{
    const QSizeF size(labelSize.width() + 2 * kTextMargin, labelSize.height() + 2 * kTextMargin);
    // With that 110 × 16 label on a host 300 high, the frame is 126 × 32 centred at y 240, so its
    // top is at 224.
    const double centreY = host.height() - kBottomGap;
    return {(host.width() - size.width()) / 2, centreY - size.height() / 2, size.width(), size.height()};
}

QRectF ToastLayout::iconToastFrame(const QSizeF& host)
{
    return {(host.width() - kIconToastWidth) / 2, host.height() - kBottomGap - kIconToastHeight, kIconToastWidth,
            kIconToastHeight};
}

}  // namespace velmora
