#pragma once

#include <QColor>

#include <optional>

namespace velmora {

class ThreeStateButton;

// The button rule of the exam pages: the title and background colours at alpha 1 normal, 0.9
// hover, 0.5 selected, 1 highlight; the border, when given, 1 hover, 0.9 normal, 0.5 highlight,
// 1 selected; one corner radius; no selecting on click; border drawn; enabled.
void styleExamButton(ThreeStateButton& button, std::optional<QColor> title, std::optional<QColor> back,
                     std::optional<QColor> border, double radius);

}  // namespace velmora
