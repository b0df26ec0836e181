#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace velmora::platform {

// One thread of its own for the blocking media work (device monitor, sound server, pipeline
// states), run in the order posted. Ends with its owner after the work already posted.
class MediaThread {
public:
    MediaThread();
    ~MediaThread();
    MediaThread(const MediaThread&) = delete;
    MediaThread& operator=(const MediaThread&) = delete;

    void post(std::function<void()> work);
    // Runs the work on the media thread and waits for it; for the end of the owner only.
    void runAndWait(std::function<void()> work);

private:
    QThread m_thread;
    QObject m_context;
};

}  // namespace velmora::platform
