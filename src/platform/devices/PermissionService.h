#pragma once

#include "runtime/ServiceSlot.h"

#include <QObject>

namespace velmora::platform {

enum class CaptureDevice { Microphone, Camera };

// The numbers follow the usual order of capture permission states.
enum class PermissionStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Whether the client may capture sound and pictures, and the request for it. Main thread only.
class PermissionService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PermissionService() override = default;

    virtual PermissionStatus status(CaptureDevice device) const = 0;
    // Asks for access; requestAnswered answers on the main thread, later, never inside the call.
    virtual void request(CaptureDevice device) = 0;

    static PermissionService& shared() { return ServiceSlot<PermissionService>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(PermissionService* service) { ServiceSlot<PermissionService>::replace(service); }

Q_SIGNALS:
    void requestAnswered(velmora::platform::CaptureDevice device, bool granted);
};

}  // namespace velmora::platform
