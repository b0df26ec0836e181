/*
 * Reads and sets the volume of the sound server's default sink or source through the PulseAudio
 * threaded main loop. connected checks or makes the context. defaultDevice then looks up the
 * default device's name and channel volumes, and volume and setVolume convert between 0-100 and
 * PulseAudio volumes. Each request is issued with the loop locked and waited on in finish; the
 * callbacks store their answer in a struct on the caller's stack and signal the loop to wake the
 * waiter. m_loop and m_context are made and freed together.
 */
#include "platform/devices/PulseVolumes.h"

#include "support/logging/Log.h"

#include <pulse/pulseaudio.h>

#include <cmath>
#include <string>

namespace velmora::platform {

// The device's name and per-channel volume, kept so setVolume writes back to the same device with
// the same channel count.
struct PulseVolumes::DeviceVolume {
    std::string name;
    pa_cvolume volume{};
};

namespace {

// Filled by found; name stays empty when the server reports no such device.
struct Lookup {
    pa_threaded_mainloop* loop = nullptr;
    std::optional<std::string> name;
    pa_cvolume volume{};
};

template <typename Info>
void found(pa_context*, const Info* info, int eol, void* data)
{
    auto* lookup = static_cast<Lookup*>(data);
    // The server calls once with the device and again with eol set. Only a real entry fills the
    // lookup, but every call signals so the waiter rechecks the operation's state.
    if (eol == 0 && info) {
        lookup->name = info->name;
        lookup->volume = info->volume;
    }
    pa_threaded_mainloop_signal(lookup->loop, 0);
}

struct Change {
    pa_threaded_mainloop* loop = nullptr;
    bool done = false;
};

void changed(pa_context*, int success, void* data)
{
    auto* change = static_cast<Change*>(data);
    // done is false when the server reports failure, and also stays false when this callback never
    // runs.
    change->done = success != 0;
    pa_threaded_mainloop_signal(change->loop, 0);
}

// Wakes connected() on each state change so it can recheck for READY, FAILED or TERMINATED.
void stateChanged(pa_context*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Waits (the loop locked) until the server has answered the operation or the connection is gone.
void finish(pa_threaded_mainloop* loop, pa_operation* operation)
{
    if (!operation)
        return;
    // pa_threaded_mainloop_wait releases the lock while it sleeps, so the loop thread can run the
    // callback and signal.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
}

}  // namespace

PulseVolumes::PulseVolumes() = default;

PulseVolumes::~PulseVolumes()
{
    disconnect();
}

void PulseVolumes::disconnect()
{
    if (!m_loop)
        return;
    // The loop thread is stopped before the context is disconnected and freed, so no callback runs
    // on a freed context.
    pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

bool PulseVolumes::connected()
{
    // A ready context is reused. Any other state, such as one left FAILED after the server went
    // away, is torn down and made anew.
    if (m_context) {
        pa_threaded_mainloop_lock(m_loop);
        const bool ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(m_loop);
        if (ready)
            return true;
    }
    disconnect();
    m_loop = pa_threaded_mainloop_new();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Velmora");
    // The state callback is set before connecting so that no state change is missed.
    pa_context_set_state_callback(m_context, &stateChanged, m_loop);
    // With PA_CONTEXT_NOAUTOSPAWN, only a server that is already running is used.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(m_loop) < 0) {
        VLOG_WARN(QStringLiteral("device volumes: no sound server"));
        disconnect();
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    pa_context_state_t state = pa_context_get_state(m_context);
    // READY, FAILED and TERMINATED are the only states that end the wait; stateChanged signals
    // each change.
    while (state != PA_CONTEXT_READY && state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED) {
        pa_threaded_mainloop_wait(m_loop);
        state = pa_context_get_state(m_context);
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (state != PA_CONTEXT_READY) {
        VLOG_WARN(QStringLiteral("device volumes: the sound server refused the connection"));
        disconnect();
        return false;
    }
    return true;
}

std::optional<PulseVolumes::DeviceVolume> PulseVolumes::defaultDevice(MediaDeviceType type)
{
    // Cameras have no volume on the sound server.
    if (type == MediaDeviceType::Camera || !connected())
        return std::nullopt;
    Lookup lookup{m_loop, std::nullopt, {}};
    pa_threaded_mainloop_lock(m_loop);
    // @DEFAULT_SINK@ and @DEFAULT_SOURCE@ are resolved by the server, so the current default is
    // looked up again on every call.
    if (type == MediaDeviceType::Speaker)
        finish(m_loop, pa_context_get_sink_info_by_name(m_context, "@DEFAULT_SINK@", &found<pa_sink_info>, &lookup));
    else
        finish(m_loop, pa_context_get_source_info_by_name(m_context, "@DEFAULT_SOURCE@", &found<pa_source_info>, &lookup));
    pa_threaded_mainloop_unlock(m_loop);
    if (!lookup.name)
        return std::nullopt;
    return DeviceVolume{*lookup.name, lookup.volume};
}

std::optional<int> PulseVolumes::volume(MediaDeviceType type)
{
    const std::optional<DeviceVolume> device = defaultDevice(type);
    if (!device)
        return std::nullopt;
    // The loudest channel stands for the device. PA_VOLUME_NORM (65536) maps to 100, so a maximum
    // of 32768 gives 50, and volumes above normal give more than 100.
    return static_cast<int>(std::lround(pa_cvolume_max(&device->volume) * 100.0 / PA_VOLUME_NORM));
}

bool PulseVolumes::setVolume(MediaDeviceType type, int volume)
{
    std::optional<DeviceVolume> device = defaultDevice(type);
    if (!device)
        return false;
    // Every channel gets the same value; for example, 50 becomes lround(50 × 65536 / 100) = 32768.
    pa_cvolume_set(&device->volume, device->volume.channels,
                   static_cast<pa_volume_t>(std::lround(volume * static_cast<double>(PA_VOLUME_NORM) / 100.0)));
    // The write uses the name that defaultDevice returned, so it goes to the device whose channels
    // were just read.
    Change change{m_loop};
    pa_threaded_mainloop_lock(m_loop);
    if (type == MediaDeviceType::Speaker)
        finish(m_loop, pa_context_set_sink_volume_by_name(m_context, device->name.c_str(), &device->volume, &changed, &change));
    else
        finish(m_loop, pa_context_set_source_volume_by_name(m_context, device->name.c_str(), &device->volume, &changed, &change));
    pa_threaded_mainloop_unlock(m_loop);
    // A refused request or a lost connection leaves done false.
    if (!change.done)
        VLOG_WARN(QStringLiteral("device volumes: the sound server did not set the volume"));
    return change.done;
}

}  // namespace velmora::platform
