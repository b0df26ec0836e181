#pragma once

#include <optional>

typedef struct _GstMessage GstMessage;

namespace velmora::platform {

// The 0-100 level the device tests report: the loudest channel's peak on a decibel scale, silence
// (-60 dB and below) 0, full scale 100.
int levelFromDecibels(double peakDecibels);

// The level of a message of a `level` element; nothing for any other message.
std::optional<int> levelFromMessage(GstMessage* message);

}  // namespace velmora::platform
