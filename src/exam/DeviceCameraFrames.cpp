#include "exam/DeviceCameraFrames.h"

#include "platform/devices/DeviceManager.h"

namespace velmora {

DeviceCameraFrames::DeviceCameraFrames(QObject* parent) : QObject(parent)
{
    connect(&platform::DeviceManager::shared(), &platform::DeviceManager::cameraFrame, this,
            [this](const QImage& frame) { m_newest = frame; });
}

DeviceCameraFrames::~DeviceCameraFrames()
{
    if (m_started)
        platform::DeviceManager::shared().stopCameraTest();
}

void DeviceCameraFrames::start()
{
    m_started = true;
    platform::DeviceManager::shared().startCameraTest();
}

}  // namespace velmora
