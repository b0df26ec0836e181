#pragma once

#include <QColor>

#include <optional>

namespace velmora {

class ThreeStateButton;

// The button look of the face and second-view pages: title and background at alpha 1 (normal),
// 0.9 (hover), 0.5 (selected), 1 (highlight), corner radius 4.5; a border only where its colour is
// given, otherwise a clear one.
void stylePageButton(ThreeStateButton* button, const QColor& title, const QColor& back,
                     std::optional<QColor> border = std::nullopt);

}  // namespace velmora
