#include "login/PageButtonLooks.h"

#include "login/DeviceTestFrame.h"
#include "widgets/ThreeStateButton.h"

namespace velmora {

void stylePageButton(ThreeStateButton* button, const QColor& title, const QColor& back, std::optional<QColor> border)
{
    DeviceTestFrame::settingsButton(button, title, back, border, 4.5);
    if (!border) {
        const QColor clear(Qt::transparent);
        button->setBorderNormalColor(clear);
        button->setBorderHoverColor(clear);
        button->setBorderHighlightColor(clear);
        button->setBorderSelectedColor(clear);
        // Looks show the next time one is applied: apply the normal one again.
        button->setEnabled(true);
    }
}

}  // namespace velmora
