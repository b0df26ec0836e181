/*
 * Builds a 32×32 round close button for a given window and connects its click to that window's
 * close().
 */
#include "widgets/WindowCloseControl.h"

#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"

#include <QWidget>

namespace velmora {

ThreeStateButton* makeWindowCloseControl(QWidget* window)
{
    auto* control = new ThreeStateButton;
    control->setObjectName(QStringLiteral("windowCloseControl"));
    control->setAccessibleName(QStringLiteral("关闭"));
    control->setFixedSize(32, 32);
    control->setNormalImage(icons::load(QStringLiteral("window_close"), QSize(20, 20)));
    const QColor clear(Qt::transparent);
    // The titles, the resting background and every border colour are transparent, so only the
    // image shows until hover.
    for (auto setColor : {&ThreeStateButton::setNormalColor, &ThreeStateButton::setHoverColor,
                          &ThreeStateButton::setSelectedColor, &ThreeStateButton::setHighlightColor,
                          &ThreeStateButton::setBackgroundNormalColor, &ThreeStateButton::setBorderNormalColor,
                          &ThreeStateButton::setBorderHoverColor, &ThreeStateButton::setBorderHighlightColor,
                          &ThreeStateButton::setBorderSelectedColor})
        (control->*setColor)(clear);
    control->setBackgroundHoverColor(QColor(0, 0, 0, 26));
    control->setBackgroundHighlightColor(QColor(0, 0, 0, 77));
    control->setBackgroundSelectedColor(QColor(0, 0, 0, 77));
    // 16 is half of 32, so the background is a circle in every state.
    for (auto setRadius : {&ThreeStateButton::setCornerNormalRadius, &ThreeStateButton::setCornerHoverRadius,
                           &ThreeStateButton::setCornerHighlightRadius, &ThreeStateButton::setCornerSelectedRadius})
        (control->*setRadius)(16);
    control->setCanSelected(false);
    // This is needed for the rounding: without a border, applyLook() zeroes the corner radius and
    // the background would be square.
    control->setHasBorder(true);
    control->setEnabled(true);
    // clicked() is emitted on the main-loop turn after the release, so the window closes only
    // after the press handling has finished.
    QObject::connect(control, &ThreeStateButton::clicked, window, &QWidget::close);
    return control;
}

}  // namespace velmora
