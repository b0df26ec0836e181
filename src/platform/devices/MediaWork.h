#pragma once

#include "platform/devices/DeviceManager.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {

class MediaPipeline;
class PulseVolumes;

// The device manager's work on its media thread: device lists, volumes and the three test
// pipelines. Every call comes from that thread; the sinks are called on the pipelines' threads
// until the pipeline is stopped.
class MediaWork {
public:
    using LevelSink = std::function<void(int level)>;
    using EndSink = std::function<void()>;
    using FrameSink = std::function<void(const QImage& frame)>;

    // standIns: a test-pattern camera and a tone microphone where the machine has none.
    explicit MediaWork(bool standIns);
    ~MediaWork();
    MediaWork(const MediaWork&) = delete;
    MediaWork& operator=(const MediaWork&) = delete;

    QList<MediaDevice> devices(MediaDeviceType type);
    std::optional<int> volume(MediaDeviceType type);
    void setVolume(MediaDeviceType type, int volume);

    void startSpeaker(const QString& soundPath, int intervalMs, LevelSink levels, EndSink ended);
    void stopSpeaker();
    void startMicrophone(int intervalMs, bool playback, LevelSink levels);
    void stopMicrophone();
    void startCamera(FrameSink frames);
    void stopCamera();

private:
    bool m_standIns;
    std::unique_ptr<PulseVolumes> m_volumes;
    std::unique_ptr<MediaPipeline> m_speaker;
    std::unique_ptr<MediaPipeline> m_microphone;
    std::unique_ptr<MediaPipeline> m_camera;
};

}  // namespace velmora::platform
