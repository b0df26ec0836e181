#pragma once

#include <QList>
#include <QString>

namespace velmora::platform {

struct DisplayInfo {
    QString name;          // the output name, e.g. "eDP-1", "HDMI-1"
    bool builtIn = false;  // the panel of a laptop or all-in-one
};

// The online displays of the system.
class DisplayList {
public:
    virtual ~DisplayList() = default;
    // Main thread only: the screens belong to the GUI application.
    virtual QList<DisplayInfo> onlineDisplays() const = 0;

    static DisplayList& shared();
    // Installs a list (not owned); nullptr restores the Qt one.
    static void setShared(DisplayList* list);
};

}  // namespace velmora::platform
