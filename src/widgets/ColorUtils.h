#pragma once

#include <QColor>
#include <QString>

namespace velmora {

struct ColorUtils {
    // "RRGGBB" or "#RRGGBB", any case, blanks around it allowed; anything else gives white.
    static QColor colorWithHexString(const QString& hex);
};

}  // namespace velmora
