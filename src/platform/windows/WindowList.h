#pragma once

#include "runtime/ServiceSlot.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace velmora::platform {

struct OnScreenWindow {
    quint32 number = 0;  // the window server's id of the window
    qint64 pid = 0;      // 0 when the window does not say which local process owns it
    QString ownerName;   // the owning program's name; may be empty
};

// The windows the user can see now, for the check page's close action.
class WindowList {
public:
    virtual ~WindowList() = default;
    // Shown windows only; desktop backgrounds and docks are left out. Main thread: it talks to the
    // window server over the application's own connection.
    virtual QList<OnScreenWindow> onScreenWindows() const = 0;

    static WindowList& shared() { return ServiceSlot<WindowList>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(WindowList* list) { ServiceSlot<WindowList>::replace(list); }
};

}  // namespace velmora::platform
