/*
 * Starts GStreamer at most once per process and remembers whether it worked.
 */
#include "platform/devices/GStreamerRuntime.h"

#include "support/logging/Log.h"

#include <gst/gst.h>

#include <mutex>

namespace velmora::platform {

bool ensureGStreamer()
{
    static std::once_flag once;
    static bool running = false;
    // call_once makes concurrent first callers wait for one attempt; a failure is not retried, so
    // every later call answers false.
    std::call_once(once, [] {
        GError* error = nullptr;
        running = gst_init_check(nullptr, nullptr, &error);
        if (!running) {
            VLOG_ERROR(QStringLiteral("media devices unavailable: GStreamer did not start (%1)")
                           .arg(QString::fromUtf8(error ? error->message : "unknown error")));
            g_clear_error(&error);
        }
    });
    return running;
}

}  // namespace velmora::platform
