#pragma once

#include <QColor>

namespace velmora {

class ThreeStateButton;

// The pages' filled button: title and background colours at the four states' alphas, clear borders,
// the given corner radius, not selectable, enabled.
void styleFilledButton(ThreeStateButton* button, const QColor& title, const QColor& back, double radius);

}  // namespace velmora
