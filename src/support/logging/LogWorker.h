#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::logging {

// The logging queue: one thread runs posted tasks in order. Bounded, so a stuck disk slows
// callers down instead of eating memory. Drains what is queued before it stops, but waits for that
// at most `stopWait`, and not at all once a drainUntil() has given up: the exit must not hang on a
// stuck disk or a huge message. What is still queued then is dropped, and a task still running
// finishes on its own (tasks own what they use).
class LogWorker {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogWorker(std::size_t capacity = 8192, std::chrono::milliseconds stopWait = std::chrono::seconds(2));
    ~LogWorker();

    LogWorker(const LogWorker&) = delete;
    LogWorker& operator=(const LogWorker&) = delete;

    void post(std::function<void()> task);
    // Like post(), but gives up at the deadline when the queue stays full; answers whether it was queued.
    bool postUntil(std::function<void()> task, Clock::time_point deadline);
    // Returns once every task posted before has run. Never call it from a task.
    void drain();
    // Like drain(), but gives up at the deadline; answers whether everything posted before has run.
    bool drainUntil(Clock::time_point deadline);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable hasWork;
        std::condition_variable hasRoom;
        std::condition_variable progressed;
        std::deque<std::function<void()>> tasks;
        std::uint64_t posted = 0;
        std::uint64_t done = 0;
        bool stopping = false;
        bool gaveUp = false;  // a bounded drain already waited in vain
    };

    static void run(const std::shared_ptr<State>& state);

    const std::size_t m_capacity;
    const std::chrono::milliseconds m_stopWait;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;  // last: starts after everything it uses exists
};

}  // namespace velmora::logging
