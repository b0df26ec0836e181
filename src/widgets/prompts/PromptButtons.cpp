/*
 * Sets the title, background and border colours, corner radii and flags of the ThreeStateButton OK
 * and Cancel buttons of the prompt sheets. Small helpers write one value into all four states
 * (normal, hover, highlight, selected). styleFilled serves both OK variants, which differ only in
 * hover alpha, and styleCancel also gives the non-forced upgrade Cancel its look. Every style ends
 * with finish, so the colours are in place before the flags apply the current state's look.
 */
#include "widgets/prompts/PromptButtons.h"

#include "widgets/ColorHex.h"
#include "widgets/ThreeStateButton.h"

namespace velmora {

namespace {

// Returns a copy with only the alpha replaced, so faded(white, 0.8) is white at 80 % opacity
// whatever alpha the input had.
QColor faded(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// One radius for all four states, so the corners do not change on hover, highlight or selection.
void setCorners(ThreeStateButton& button, double radius)
{
    button.setCornerNormalRadius(radius);
    button.setCornerHoverRadius(radius);
    button.setCornerHighlightRadius(radius);
    button.setCornerSelectedRadius(radius);
}

// One background for all four states; only the title colour reacts to hover.
void setBackgrounds(ThreeStateButton& button, const QColor& color)
{
    button.setBackgroundNormalColor(color);
    button.setBackgroundHoverColor(color);
    button.setBackgroundHighlightColor(color);
    button.setBackgroundSelectedColor(color);
}

// Colours are stored first; the flags then apply the look of the current state.
void finish(ThreeStateButton& button, bool enabled)
{
    button.setCanSelected(false);
    button.setHasBorder(true);
    button.setEnabled(enabled);
}

}  // namespace

QColor PromptButtons::blue()
{
    return ColorHex::colorWithRGB(0x2985E6);
}

void PromptButtons::styleFilled(ThreeStateButton& button, const QColor& color, double cornerRadius, double hoverAlpha)
{
    // The title is white in every state except hover, where it is faded by hoverAlpha; the
    // background carries the sheet colour passed in.
    const QColor white(Qt::white);
    button.setNormalColor(white);
    button.setSelectedColor(white);
    button.setHighlightColor(white);
    button.setHoverColor(faded(white, hoverAlpha));
    setBackgrounds(button, color);
    // Borders are transparent rather than absent, because finish still turns the border on.
    const QColor clear(Qt::transparent);
    button.setBorderNormalColor(clear);
    button.setBorderHoverColor(clear);
    button.setBorderHighlightColor(clear);
    button.setBorderSelectedColor(clear);
    setCorners(button, cornerRadius);
    finish(button, true);
}

void PromptButtons::styleOk(ThreeStateButton& button, const QColor& color, double cornerRadius)
{
    styleFilled(button, color, cornerRadius, 0.8);
}

void PromptButtons::restyleOk(ThreeStateButton& button, const QColor& color, double cornerRadius)
{
    styleFilled(button, color, cornerRadius, 0.9);
}

void PromptButtons::styleCancel(ThreeStateButton& button, double cornerRadius)
{
    const QColor b = blue();
    button.setNormalColor(b);
    button.setSelectedColor(b);
    button.setHighlightColor(b);
    button.setHoverColor(faded(b, 0.8));
    // The background is clear in every state, so only the blue title and border show, and the
    // border fades on hover like the title.
    setBackgrounds(button, Qt::transparent);
    button.setBorderNormalColor(b);
    button.setBorderHighlightColor(b);
    button.setBorderSelectedColor(b);
    button.setBorderHoverColor(faded(b, 0.8));
    setCorners(button, cornerRadius);
    finish(button, true);
}

void PromptButtons::styleUpgradeCancel(ThreeStateButton& button, bool forced)
{
    // A non-forced upgrade gets the ordinary Cancel look with corner radius 2.
    if (!forced) {
        styleCancel(button, 2);
        return;
    }
    // Forced: the title is at half and the border at a fifth of the blue's opacity, the same in
    // every state so hover gives no feedback, and finish(false) then disables the button.
    const QColor title = faded(blue(), 0.5);
    const QColor border = faded(blue(), 0.2);
    button.setNormalColor(title);
    button.setHoverColor(title);
    button.setHighlightColor(title);
    button.setSelectedColor(title);
    button.setBorderNormalColor(border);
    button.setBorderHoverColor(border);
    button.setBorderHighlightColor(border);
    button.setBorderSelectedColor(border);
    setBackgrounds(button, Qt::transparent);
    setCorners(button, 2);
    finish(button, false);
}

}  // namespace velmora
