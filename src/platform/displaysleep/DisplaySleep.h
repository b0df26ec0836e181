#pragma once

#include "runtime/ServiceSlot.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora::platform {

// Keeps the display awake while an exam that locks the screen runs.
class DisplaySleep {
public:
    virtual ~DisplaySleep() = default;
    // Asks the desktop not to blank the display; the cookie that releases it, or nothing when no
    // desktop service took the request. Main thread.
    virtual std::optional<quint32> inhibit(const QString& applicationName, const QString& reason) = 0;
    // Gives back a request made with inhibit(). Main thread.
    virtual void uninhibit(quint32 cookie) = 0;

    static DisplaySleep& shared() { return ServiceSlot<DisplaySleep>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(DisplaySleep* sleep) { ServiceSlot<DisplaySleep>::replace(sleep); }
};

}  // namespace velmora::platform
