#pragma once

#include <QString>

class QColor;
class QLabel;
class QRect;
class QWidget;

namespace velmora {

class ThreeStateButton;

// The small pieces the way-in pages are laid out from, at fixed frames.
namespace pageparts {

// A plain view named `name`; `style` applies to it alone, not to its children.
QWidget* styledView(const char* name, const QRect& frame, const QString& style, QWidget* parent);
// Plain text (never rich text) in the system font at `points`.
QLabel* textLabel(const QString& text, const QRect& frame, double points, const QColor& colour, QWidget* parent);
// A button titled in the 14-point system font.
ThreeStateButton* button(const QString& title, const QRect& frame, QWidget* parent);

}  // namespace pageparts

}  // namespace velmora
