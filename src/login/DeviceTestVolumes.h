#pragma once

#include "platform/devices/DeviceManager.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace velmora {

// The speaker and microphone volumes found on entering the device tests, and the way back to them.
// The wizard makes one when it shows the first test page, sets the microphone volume the page
// chooses through it, and restores both volumes when it leaves the test pages, so muting, the
// automatic volume or the slider never outlive the tests.
class DeviceTestVolumes final : public QObject {
    Q_OBJECT
public:
    explicit DeviceTestVolumes(platform::DeviceManager& deviceManager, QObject* parent = nullptr);

    // The volume a test page chose, as a whole number within the device's range.
    void setVolume(platform::MediaDeviceType type, double volume);
    // Sets the volumes found on entering back; a volume not yet read is left as it is.
    void restore();

    std::optional<int> enteredVolume(platform::MediaDeviceType type) const;

private:
    QPointer<platform::DeviceManager> m_deviceManager;
    std::optional<int> m_speaker;
    std::optional<int> m_microphone;
};

}  // namespace velmora
