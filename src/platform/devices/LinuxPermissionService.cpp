#include "platform/devices/LinuxPermissionService.h"

#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// Whether opening the device fails for want of the right to it. Opened without blocking and closed
// at once; a busy or vanished device is not a refusal.
bool refused(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

}  // namespace

LinuxPermissionService::LinuxPermissionService(QString devicesDir, QObject* parent)
    : PermissionService(parent), m_devicesDir(std::move(devicesDir))
{
}

PermissionStatus LinuxPermissionService::status(CaptureDevice device) const
{
    if (device == CaptureDevice::Microphone)
        return PermissionStatus::Authorized;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(m_devicesDir).toStdString(), error)) {
        if (entry.path().filename().string().starts_with("video") && refused(QFile::decodeName(entry.path().c_str())))
            return PermissionStatus::Denied;
    }
    return PermissionStatus::Authorized;
}

void LinuxPermissionService::request(CaptureDevice device)
{
    QMetaObject::invokeMethod(
        this, [this, device] { Q_EMIT requestAnswered(device, status(device) == PermissionStatus::Authorized); },
        Qt::QueuedConnection);
}

}  // namespace velmora::platform
