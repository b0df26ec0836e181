#pragma once

#include "platform/devices/DeviceManager.h"

#include <optional>

struct pa_threaded_mainloop;
struct pa_context;

namespace velmora::platform {

// The volumes of the sound server's default microphone (source) and speaker (sink), 0-100 where
// 100 is the device's normal full volume. Each call waits for the server's answer, so it never runs
// on the main thread; calls come from one thread at a time. Connects on first use and again after
// the connection was lost.
class PulseVolumes {
public:
    PulseVolumes();
    ~PulseVolumes();
    PulseVolumes(const PulseVolumes&) = delete;
    PulseVolumes& operator=(const PulseVolumes&) = delete;

    // Nothing when there is no such device or no server.
    std::optional<int> volume(MediaDeviceType type);
    // The volume (already within 0-100) on every channel of the device; false when not set.
    bool setVolume(MediaDeviceType type, int volume);

private:
    struct DeviceVolume;
    bool connected();
    std::optional<DeviceVolume> defaultDevice(MediaDeviceType type);
    void disconnect();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

}  // namespace velmora::platform
