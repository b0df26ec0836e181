/*
 * Gives a room button its whole look from up to three base colours and one radius. Each state's
 * colour is the base colour with its alpha set to that state's value. A missing base colour makes
 * every state of that part transparent. The function always leaves the button enabled, not
 * selectable, and with a border.
 */
#pragma once

#include "widgets/ThreeStateButton.h"

#include <QColor>
#include <optional>

namespace velmora {

// The room's buttons: title and background colours at alphas normal 1, hover 0.9, selected 0.5,
// pressed 1; border colours at hover 1, normal 0.9, pressed 0.5, selected 1; one corner radius;
// enabled.
inline void styleRoomButton(ThreeStateButton* button, std::optional<QColor> title, std::optional<QColor> background,
                            std::optional<QColor> border, double radius)
{
    // The alpha is replaced, not scaled, so even a half-transparent base colour comes out fully
    // opaque at 1.
    const auto withAlpha = [](QColor color, double alpha) {
        color.setAlphaF(static_cast<float>(alpha));
        return color;
    };
    // Used for every state of a part whose colour is std::nullopt.
    const QColor clear(Qt::transparent);
    button->setNormalColor(title ? withAlpha(*title, 1) : clear);
    button->setHoverColor(title ? withAlpha(*title, 0.9) : clear);
    button->setSelectedColor(title ? withAlpha(*title, 0.5) : clear);
    button->setHighlightColor(title ? withAlpha(*title, 1) : clear);
    button->setBackgroundNormalColor(background ? withAlpha(*background, 1) : clear);
    button->setBackgroundHoverColor(background ? withAlpha(*background, 0.9) : clear);
    button->setBackgroundSelectedColor(background ? withAlpha(*background, 0.5) : clear);
    button->setBackgroundHighlightColor(background ? withAlpha(*background, 1) : clear);
    button->setBorderHoverColor(border ? withAlpha(*border, 1) : clear);
    button->setBorderNormalColor(border ? withAlpha(*border, 0.9) : clear);
    button->setBorderHighlightColor(border ? withAlpha(*border, 0.5) : clear);
    button->setBorderSelectedColor(border ? withAlpha(*border, 1) : clear);
    button->setCornerNormalRadius(radius);
    button->setCornerHoverRadius(radius);
    button->setCornerHighlightRadius(radius);
    button->setCornerSelectedRadius(radius);
    button->setCanSelected(false);
    button->setHasBorder(true);
    // A caller that wants the button disabled must do so after this call.
    button->setEnabled(true);
}

}  // namespace velmora
