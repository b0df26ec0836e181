#pragma once

#include "platform/devices/DeviceManager.h"

#include <QHash>
#include <QMetaObject>

namespace velmora::platform {

// Devices and volumes set by hand in tests; remembers what was asked of it. Lists and volumes are
// answered on a later turn of the event loop, like the real one (a volume only when one is set);
// levels and frames are sent by the test itself (emit fake.microphoneTestLevel(40)).
class FakeDeviceManager final : public DeviceManager {
    Q_OBJECT
public:
    using DeviceManager::DeviceManager;

    void listDevices(MediaDeviceType type) override
    {
        ++listings;
        QMetaObject::invokeMethod(
            this, [this, type] { Q_EMIT devicesListed(type, devices.value(type)); }, Qt::QueuedConnection);
    }
    void readVolume(MediaDeviceType type) override
    {
        QMetaObject::invokeMethod(
            this,
            [this, type] {
                if (volumes.contains(type))
                    Q_EMIT volumeRead(type, volumes.value(type));
            },
            Qt::QueuedConnection);
    }
    void setVolume(MediaDeviceType type, int volume) override
    {
        volumesSet.append({type, volume});
        volumes.insert(type, clampedVolume(volume));
    }

    void startSpeakerTest(const QString& soundPath) override
    {
        speakerTestRunning = true;
        speakerSound = soundPath;
    }
    void stopSpeakerTest() override
    {
        speakerTestRunning = false;
        ++speakerTestStops;
    }
    void startMicrophoneTest(int intervalMs, bool playback) override
    {
        microphoneTestRunning = true;
        microphoneInterval = intervalMs;
        microphonePlayback = playback;
        ++microphoneTestStarts;
    }
    void stopMicrophoneTest() override
    {
        microphoneTestRunning = false;
        ++microphoneTestStops;
    }
    void startCameraTest() override { cameraTestRunning = true; }
    void stopCameraTest() override
    {
        cameraTestRunning = false;
        ++cameraTestStops;
    }
    // The camera counts as closed on a later turn of the event loop, like the real one.
    void afterCameraClosed(QObject* context, std::function<void()> then) override
    {
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
    }

    struct VolumeChange {
        MediaDeviceType type;
        int volume;  // as asked, before clamping
        bool operator==(const VolumeChange&) const = default;
    };

    // What the manager answers.
    QHash<MediaDeviceType, QList<MediaDevice>> devices;
    QHash<MediaDeviceType, int> volumes;  // clamped, as the device would keep it

    // What was asked of it.
    int listings = 0;
    QList<VolumeChange> volumesSet;
    bool speakerTestRunning = false;
    QString speakerSound;
    int speakerTestStops = 0;
    bool microphoneTestRunning = false;
    int microphoneInterval = 0;
    bool microphonePlayback = false;
    int microphoneTestStarts = 0;
    int microphoneTestStops = 0;
    bool cameraTestRunning = false;
    int cameraTestStops = 0;
};

}  // namespace velmora::platform
