#pragma once

#include "platform/devices/PermissionService.h"

#include <QString>

namespace velmora::platform {

// Linux asks nobody for capture: the microphone is always authorised; the camera is denied when a
// video device exists that the user may not open, authorised otherwise.
class LinuxPermissionService final : public PermissionService {
    Q_OBJECT
public:
    // devicesDir is where the video devices are looked for; tests point it elsewhere.
    explicit LinuxPermissionService(QString devicesDir = QStringLiteral("/dev"), QObject* parent = nullptr);

    PermissionStatus status(CaptureDevice device) const override;
    // Nothing to ask: answers with the status.
    void request(CaptureDevice device) override;

private:
    QString m_devicesDir;
};

}  // namespace velmora::platform
