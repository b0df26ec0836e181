#pragma once

#include "platform/devices/DeviceManager.h"

#include <atomic>
#include <memory>

namespace velmora::platform {

class MediaThread;
class MediaWork;

// Devices through GStreamer (device monitor, pulsesrc/pulsesink with level, v4l2src to appsink)
// and volumes through the PulseAudio client library. The blocking work runs on a media thread of
// its own, started at first use; results come back to the main thread as signals.
class LinuxDeviceManager final : public DeviceManager {
    Q_OBJECT
public:
    struct Options {
        // A test-pattern camera and a tone microphone where the machine has none (the demo only).
        bool standInDevices = false;
        // How often the speaker test reports its level.
        int speakerIntervalMs = 100;
    };

    explicit LinuxDeviceManager(Options options, QObject* parent = nullptr);
    explicit LinuxDeviceManager(QObject* parent = nullptr) : LinuxDeviceManager(Options{}, parent) {}
    // Stops every test and waits for the media thread; nothing is reported after it.
    ~LinuxDeviceManager() override;

    void listDevices(MediaDeviceType type) override;
    void readVolume(MediaDeviceType type) override;
    void setVolume(MediaDeviceType type, int volume) override;
    void startSpeakerTest(const QString& soundPath) override;
    void stopSpeakerTest() override;
    void startMicrophoneTest(int intervalMs, bool playback) override;
    void stopMicrophoneTest() override;
    void startCameraTest() override;
    void stopCameraTest() override;
    void afterCameraClosed(QObject* context, std::function<void()> then) override;

private:
    MediaWork& work();
    // Runs on the main thread, later, unless the manager is gone by then.
    void later(std::function<void()> step);

    Options m_options;
    std::unique_ptr<MediaThread> m_thread;
    std::unique_ptr<MediaWork> m_work;  // used and ended on the media thread
    // Each start and stop begins a new run; what an earlier run reports is dropped.
    quint64 m_speakerRun = 0;
    quint64 m_microphoneRun = 0;
    quint64 m_cameraRun = 0;
    // A camera picture is on its way to the main thread; newer ones are dropped until it arrives.
    std::shared_ptr<std::atomic_bool> m_framePending = std::make_shared<std::atomic_bool>(false);
};

}  // namespace velmora::platform
