/*
 * Wraps the device manager's camera test. start connects once to its frame signal and starts the
 * camera; stop clears the newest frame and stops it. A count of starts lets a pending closed
 * callback tell whether the camera was started again in the meantime.
 */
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
    ++m_runs;
    platform::DeviceManager& devices = platform::DeviceManager::shared();
    if (!m_frames) {
        // The connection is made once and then kept; frames that arrive while stopped are ignored
        // by the m_started check.
        m_frames = connect(&devices, &platform::DeviceManager::cameraFrame, this, [this](const QImage& picture) {
            if (!m_started)
                return;
            m_newest.set(picture);
            Q_EMIT frame(picture);
        });
    }
    devices.startCameraTest();
}

void DeviceCameraFrames::stop(std::function<void()> closed)
{
    platform::DeviceManager& devices = platform::DeviceManager::shared();
    if (m_started) {
        m_started = false;
        m_newest.set(QImage());
        devices.stopCameraTest();
    }
    if (!closed)
        return;
    devices.afterCameraClosed(this, [this, run = m_runs, closed = std::move(closed)] {
        // Example: stop at run 1, then start again (m_runs becomes 2) before the device closes.
        // The callback sees 1 != 2 and is skipped.
        if (run == m_runs && !m_started)
            closed();
    });
}

}  // namespace velmora
