#include "login/FilledButton.h"

#include "login/DeviceTestFrame.h"
#include "widgets/ThreeStateButton.h"

namespace velmora {

void styleFilledButton(ThreeStateButton* button, const QColor& title, const QColor& back, double radius)
{
    DeviceTestFrame::settingsButton(button, title, back, std::nullopt, radius);
    // Clear, not unset: an unset colour would draw a black border.
    button->setBorderNormalColor(Qt::transparent);
    button->setBorderHoverColor(Qt::transparent);
    button->setBorderHighlightColor(Qt::transparent);
    button->setBorderSelectedColor(Qt::transparent);
    // Shows the clear border now (the look is applied on a state or selectable change).
    button->setCanSelected(false);
}

}  // namespace velmora
