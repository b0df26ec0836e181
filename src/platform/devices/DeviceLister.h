#pragma once

#include "platform/devices/DeviceManager.h"

namespace velmora::platform {

// The devices of a type as GStreamer's device monitor sees them: the default first, then by name.
// Blocks while the monitor asks the sound server and the camera drivers; never on the main thread.
// Monitors of speakers are not microphones and are left out.
QList<MediaDevice> listMediaDevices(MediaDeviceType type);

}  // namespace velmora::platform
