/*
 * Turns the peak decibels a GStreamer level element posts into the 0-100 scale: levelFromMessage
 * picks the loudest channel of a level message and levelFromDecibels maps it linearly between -60
 * dB and 0 dB.
 */
#include "platform/devices/AudioLevel.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace velmora::platform {

namespace {

constexpr double kSilenceDecibels = -60.0;

}  // namespace

int levelFromDecibels(double peakDecibels)
{
    // NaN counts as silence, so a broken reading yields 0 rather than an undefined level.
    if (std::isnan(peakDecibels) || peakDecibels <= kSilenceDecibels)
        return 0;
    // Linear in decibels: -30 dB gives 30 / 60 * 100 = 50 and 0 dB gives 100; the clamp catches
    // peaks above 0 dB.
    const double level = (peakDecibels - kSilenceDecibels) / -kSilenceDecibels * 100.0;
    return std::clamp(static_cast<int>(std::lround(level)), 0, 100);
}

std::optional<int> levelFromMessage(GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return std::nullopt;
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure || !gst_structure_has_name(structure, "level"))
        return std::nullopt;
    const GValue* peaks = gst_structure_get_value(structure, "peak");
    // The level element keeps its per-channel values in a GValueArray.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!peaks || !G_VALUE_HOLDS(peaks, g_value_array_get_type()))
        return std::nullopt;
    const GValueArray* channels = static_cast<const GValueArray*>(g_value_get_boxed(peaks));
    // With no channels the loudest stays -infinity, which maps to 0.
    double loudest = -INFINITY;
    for (guint i = 0; channels && i < channels->n_values; ++i)
        loudest = std::max(loudest, g_value_get_double(g_value_array_get_nth(const_cast<GValueArray*>(channels), i)));
    G_GNUC_END_IGNORE_DEPRECATIONS
    return levelFromDecibels(loudest);
}

}  // namespace velmora::platform
