#include "exam/DeviceCameraFrames.h"

#include "platform/devices/DeviceManager.h"

namespace velmora {

DeviceCameraFrames::DeviceCameraFrames(QObject* parent) : QObject(parent) {}

DeviceCameraFrames::~DeviceCameraFrames()
{
    if (m_started)
        platform::DeviceManager::shared().stopCameraTest();
}

void DeviceCameraFrames::start()
{
    if (m_started)
        return;
    m_started = true;
    platform::DeviceManager& devices = platform::DeviceManager::shared();
    connect(&devices, &platform::DeviceManager::cameraFrame, this, [this](const QImage& frame) { m_newest.set(frame); });
    devices.startCameraTest();
}

}  // namespace velmora
