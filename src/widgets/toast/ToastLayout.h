#pragma once

#include <QRectF>
#include <QSizeF>

namespace velmora {

// Where the toasts sit on their host, in points with the origin at the host's top left.
class ToastLayout {
public:
    static constexpr double kTextMargin = 8;
    static constexpr double kBottomGap = 60;
    static constexpr double kIconToastWidth = 200;
    static constexpr double kIconToastHeight = 32;

    // The box the text toast's text is measured in: host width - 30 by host height - 20.
    static QSizeF textBox(const QSizeF& host);
    // Label size from the measured text: 10 wider while it fits the box, else the box width;
    // 8 taller once the text is 20 or more high.
    static QSizeF textLabelSize(const QSizeF& measured, const QSizeF& box);
    // The text toast (label plus margins), centred horizontally, its centre 60 above the host's
    // lower edge.
    static QRectF textToastFrame(const QSizeF& host, const QSizeF& labelSize);
    // The icon toast: 200 × 32, centred horizontally, its lower edge 60 above the host's.
    static QRectF iconToastFrame(const QSizeF& host);
};

}  // namespace velmora
