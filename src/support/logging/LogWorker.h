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

// The logging queue: one thread runs posted tasks in order. Bounded, so a slow disk slows callers
// down instead of eating memory. But a stuck disk must not hang a caller (often the main thread),
// so a post waits for room at most `postWait`, and not at all once the exit has begun (a bounded
// wait was asked for, or the queue is stopping) or while messages are being dropped already. A
// message that finds no room then is dropped and counted; `dropNote` gets the count on the queue
// when there is room again, or when the queue stops.
// Drains what is queued before it stops, but waits for that at most `stopWait`, and not at all once
// a bounded wait has given up: the exit must not hang on a stuck disk or a huge message. What is
// still queued then is dropped, and a task still running finishes on its own (tasks own what they use).
class LogWorker {
public:
    using Clock = std::chrono::steady_clock;
    // Tells that so many messages were dropped; runs on the queue like any task.
    using DropNote = std::function<void(std::uint64_t dropped)>;

    static constexpr std::size_t kCapacity = 8192;
    static constexpr std::chrono::milliseconds kWait{2000};

    explicit LogWorker(std::size_t capacity = kCapacity, std::chrono::milliseconds stopWait = kWait,
                       std::chrono::milliseconds postWait = kWait, DropNote dropNote = {});
    ~LogWorker();

    LogWorker(const LogWorker&) = delete;
    LogWorker& operator=(const LogWorker&) = delete;

    // Queues a message, or drops and counts it when no room comes in time (see above).
    void post(std::function<void()> task);
    // For the few tasks that must not be lost (where messages go): waits like post(), then goes in
    // even over the capacity.
    void postKept(std::function<void()> task);
    // Like post(), but gives up at the deadline when the queue stays full, at once while messages are
    // being dropped; answers whether it was queued. The exit's flush: part of the bounded wait.
    bool postUntil(std::function<void()> task, Clock::time_point deadline);
    // Returns once every task posted before has run. Never call it from a task.
    void drain();
    // Like drain(), but gives up at the deadline; answers whether everything posted before has run.
    // The exit's flush: from here on posts no longer wait for room.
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
        std::uint64_t dropped = 0;  // messages dropped since the last note
        bool stopping = false;
        bool closing = false;  // a bounded drain was asked for: the exit has begun
        bool gaveUp = false;   // a bounded wait (drain or post) already waited in vain
    };

    // Under the lock. Waits for room at most `postWait`; answers whether there is room.
    bool waitForRoom(std::unique_lock<std::mutex>& lock);
    // Under the lock: queues the note on what was dropped, if anything was, then the task.
    void push(std::function<void()> task);
    void pushDropNote();
    static void run(const std::shared_ptr<State>& state);

    const std::size_t m_capacity;
    const std::chrono::milliseconds m_stopWait;
    const std::chrono::milliseconds m_postWait;
    const DropNote m_dropNote;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;  // last: starts after everything it uses exists
};

}  // namespace velmora::logging
