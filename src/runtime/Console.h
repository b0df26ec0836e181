#pragma once

#include <QString>

namespace velmora {

// A plain console line: standard output only, never the log files.
class Console {
public:
    static void line(const QString& text);
};

}  // namespace velmora
