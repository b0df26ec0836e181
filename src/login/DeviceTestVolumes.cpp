/*
 * Records the speaker and microphone volumes found when the page is entered, sets new volumes
 * within the device manager's range, and can put the entered values back. The constructor connects
 * to volumeRead before asking for both reads, so answers delivered during those calls are still
 * caught.
 */
#include "login/DeviceTestVolumes.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using platform::DeviceManager;
using platform::MediaDeviceType;

DeviceTestVolumes::DeviceTestVolumes(DeviceManager& deviceManager, QObject* parent)
    : QObject(parent), m_deviceManager(&deviceManager)
{
    // Only the first answer of each type is the volume found on entering; later reads may already
    // carry a page's change.
    connect(&deviceManager, &DeviceManager::volumeRead, this, [this](MediaDeviceType type, int volume) {
        // The test is on the optional being set, so an entered volume of 0 is kept too.
        if (type == MediaDeviceType::Speaker && !m_speaker)
            m_speaker = volume;
        else if (type == MediaDeviceType::Microphone && !m_microphone)
            m_microphone = volume;
    });
    deviceManager.readVolume(MediaDeviceType::Speaker);
    deviceManager.readVolume(MediaDeviceType::Microphone);
}

void DeviceTestVolumes::setVolume(MediaDeviceType type, double volume)
{
    // A NaN volume is ignored rather than passed on.
    if (!m_deviceManager || std::isnan(volume))
        return;
    // Values are clamped to 0 through kMaxVolume and then truncated: -5 becomes 0, and 42.9
    // becomes 42 when in range.
    const double bounded = std::clamp(volume, 0.0, double(DeviceManager::kMaxVolume));
    m_deviceManager->setVolume(type, static_cast<int>(std::trunc(bounded)));
}

void DeviceTestVolumes::restore()
{
    if (!m_deviceManager)
        return;
    // Only types whose entered volume arrived are restored.
    if (m_speaker)
        m_deviceManager->setVolume(MediaDeviceType::Speaker, *m_speaker);
    if (m_microphone)
        m_deviceManager->setVolume(MediaDeviceType::Microphone, *m_microphone);
}

std::optional<int> DeviceTestVolumes::enteredVolume(MediaDeviceType type) const
{
    switch (type) {
    case MediaDeviceType::Speaker:
        return m_speaker;
    case MediaDeviceType::Microphone:
        return m_microphone;
    // A camera has no volume, so it gives nullopt.
    case MediaDeviceType::Camera:
        break;
    }
    return std::nullopt;
}

}  // namespace velmora
