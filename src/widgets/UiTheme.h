#pragma once

#include <QFont>
#include <QPalette>

class QApplication;

namespace velmora::ui {

// Families tried in order for every text of the client; the last one carries the Chinese glyphs.
QStringList defaultFontFamilies();

// Sets the application font to the default families, so no Chinese text falls back to boxes, and
// maps the font names the layouts were drawn with onto what the machine has. Call once at start.
void applyDefaultFont(QApplication& app);

// The system font at a size given in layout points. Layout points are screen pixels at scale 1,
// so the size is a pixel size: texts fit the boxes the layouts give them on any screen density.
QFont systemFont(double points);

// The light look every window takes, whatever the desktop theme is.
QPalette lightPalette();

}  // namespace velmora::ui
