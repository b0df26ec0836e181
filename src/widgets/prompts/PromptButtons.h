#pragma once

#include <QColor>

namespace velmora {

class ThreeStateButton;

// The looks of the OK and Cancel buttons of the prompt sheets.
class PromptButtons {
public:
    // The blue of Cancel titles and borders (RGB 41, 133, 230).
    static QColor blue();

    // OK as the layout loads: white title (80 % on hover) on the sheet colour, no border colour.
    static void styleOk(ThreeStateButton& button, const QColor& color, double cornerRadius);
    // OK when the colour changes on a loaded view: as above, but 90 % on hover.
    static void restyleOk(ThreeStateButton& button, const QColor& color, double cornerRadius);
    // Cancel: blue title and border (80 % on hover), clear background.
    static void styleCancel(ThreeStateButton& button, double cornerRadius);
    // Cancel of the upgrade sheet: the normal Cancel look, or, for a forced upgrade, faded and
    // disabled (a click only posts "show_auth_msg").
    static void styleUpgradeCancel(ThreeStateButton& button, bool forced);

private:
    static void styleFilled(ThreeStateButton& button, const QColor& color, double cornerRadius, double hoverAlpha);
};

}  // namespace velmora
