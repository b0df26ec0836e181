#pragma once

namespace velmora::platform {

// Starts GStreamer once per process; answers whether it runs. Safe from any thread.
bool ensureGStreamer();

}  // namespace velmora::platform
