#pragma once

#include "platform/screencapture/ScreenCapture.h"

#include <memory>
#include <mutex>

namespace velmora::platform {

// The X11 root window, read over an xcb connection of its own (opened at the first capture, opened
// again after it breaks), so captures run on worker threads without touching the GUI's connection.
// One capture at a time; any thread.
class XcbScreenCapture final : public ScreenCapture {
public:
    XcbScreenCapture();
    ~XcbScreenCapture() override;
    XcbScreenCapture(const XcbScreenCapture&) = delete;
    XcbScreenCapture& operator=(const XcbScreenCapture&) = delete;

    QImage captureDesktop() const override;
    bool capturesOffMainThread() const override { return true; }

private:
    struct Connection;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Connection> m_connection;
};

}  // namespace velmora::platform
