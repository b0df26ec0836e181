#pragma once

#include "platform/devices/PermissionService.h"

#include <QHash>
#include <QMetaObject>

namespace velmora::platform {

// Permission states set by hand in tests. A request of an undecided device is answered on a later
// turn of the event loop with `grantOnRequest`, and the state follows the answer.
class FakePermissionService final : public PermissionService {
    Q_OBJECT
public:
    using PermissionService::PermissionService;

    PermissionStatus status(CaptureDevice device) const override
    {
        return statuses.value(device, PermissionStatus::Authorized);
    }
    void request(CaptureDevice device) override
    {
        requests.append(device);
        QMetaObject::invokeMethod(
            this,
            [this, device] {
                if (status(device) == PermissionStatus::NotDetermined)
                    statuses.insert(device, grantOnRequest ? PermissionStatus::Authorized : PermissionStatus::Denied);
                Q_EMIT requestAnswered(device, status(device) == PermissionStatus::Authorized);
            },
            Qt::QueuedConnection);
    }

    QHash<CaptureDevice, PermissionStatus> statuses;  // authorised when absent
    bool grantOnRequest = true;
    QList<CaptureDevice> requests;
};

}  // namespace velmora::platform
