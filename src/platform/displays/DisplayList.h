#pragma once

#include "runtime/ServiceSlot.h"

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

    static DisplayList& shared() { return ServiceSlot<DisplayList>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(DisplayList* list) { ServiceSlot<DisplayList>::replace(list); }
};

}  // namespace velmora::platform
