/*
 * Applies the exam pages' colour rule to a ThreeStateButton: each given colour gets a fixed alpha
 * per state, and a missing colour turns every state of it transparent.
 */
#include "exam/ExamButtonStyle.h"

#include "widgets/ThreeStateButton.h"

namespace velmora {

namespace {

// The colour is taken by value, so the caller's copy keeps its alpha; setAlphaF replaces alpha
// rather than scaling it, so a colour passed at alpha 0.2 still comes out at 1.0, 0.9 or 0.5.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

void styleExamButton(ThreeStateButton& button, std::optional<QColor> title, std::optional<QColor> back,
                     std::optional<QColor> border, double radius)
{
    // A missing colour becomes fully transparent in all four of its states; with the border
    // missing, setHasBorder(true) still draws the border, only in a transparent colour.
    const QColor clear(Qt::transparent);
    button.setNormalColor(title ? withAlpha(*title, 1.0) : clear);
    button.setHoverColor(title ? withAlpha(*title, 0.9) : clear);
    button.setSelectedColor(title ? withAlpha(*title, 0.5) : clear);
    button.setHighlightColor(title ? withAlpha(*title, 1.0) : clear);
    button.setBackgroundNormalColor(back ? withAlpha(*back, 1.0) : clear);
    button.setBackgroundHoverColor(back ? withAlpha(*back, 0.9) : clear);
    button.setBackgroundSelectedColor(back ? withAlpha(*back, 0.5) : clear);
    button.setBackgroundHighlightColor(back ? withAlpha(*back, 1.0) : clear);
    button.setBorderHoverColor(border ? withAlpha(*border, 1.0) : clear);
    button.setBorderNormalColor(border ? withAlpha(*border, 0.9) : clear);
    button.setBorderHighlightColor(border ? withAlpha(*border, 0.5) : clear);
    button.setBorderSelectedColor(border ? withAlpha(*border, 1.0) : clear);
    button.setCornerNormalRadius(radius);
    button.setCornerHoverRadius(radius);
    button.setCornerHighlightRadius(radius);
    button.setCornerSelectedRadius(radius);
    button.setCanSelected(false);
    button.setHasBorder(true);
    button.setEnabled(true);
}

}  // namespace velmora
