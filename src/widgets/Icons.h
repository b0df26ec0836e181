#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velmora::icons {

// The named icon ("input_warn", "tips", "Success", ...) at a size in layout points; an empty size
// gives the icon's own size. An unknown name gives a null pixmap and a log message; an empty name
// (deliberately no icon) gives a null pixmap quietly.
QPixmap load(const QString& name, const QSize& size = {});

// The same icon for buttons and actions, sharp at any size.
QIcon icon(const QString& name);

bool exists(const QString& name);

}  // namespace velmora::icons
