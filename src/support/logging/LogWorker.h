#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::logging {

// The logging queue: one thread runs posted tasks in order. Bounded, so a stuck disk slows
// callers down instead of eating memory. Drains what is queued before it stops.
class LogWorker {
public:
    explicit LogWorker(std::size_t capacity = 8192);
    ~LogWorker();

    LogWorker(const LogWorker&) = delete;
    LogWorker& operator=(const LogWorker&) = delete;

    void post(std::function<void()> task);
    // Returns once every task posted before has run. Never call it from a task.
    void drain();

private:
    void run();

    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_hasWork;
    std::condition_variable m_hasRoom;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts after everything it uses exists
};

}  // namespace velmora::logging
