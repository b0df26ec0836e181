/*
 * Runs a bounded task queue emptied by one background thread, with callers and the thread meeting
 * under one mutex in a shared State. hasWork wakes the thread, hasRoom wakes posters waiting for
 * space, and progressed wakes drain waits. The posted and done counters let a drain wait for
 * exactly the tasks queued before it: each push raises posted, and each finished task raises done.
 * The flags closing, gaveUp and stopping mark the exit, after which posts stop waiting for room.
 */
#include "support/logging/LogWorker.h"

namespace velmora::logging {

LogWorker::LogWorker(std::size_t capacity, std::chrono::milliseconds stopWait, std::chrono::milliseconds postWait,
                     DropNote dropNote)
    : m_capacity(capacity),
      m_stopWait(stopWait),
      m_postWait(postWait),
      m_dropNote(std::move(dropNote)),
      m_thread([state = m_state] { run(state); })
{
}

LogWorker::~LogWorker()
{
    std::unique_lock lock(m_state->mutex);
    pushDropNote();  // written with the rest if the queue drains in time
    m_state->stopping = true;
    m_state->hasWork.notify_one();
    m_state->hasRoom.notify_all();
    // Only tasks queued up to now are awaited; with gaveUp set the wait is zero, so drained holds
    // only if they have all run already.
    const std::uint64_t target = m_state->posted;
    const auto wait = m_state->gaveUp ? std::chrono::milliseconds(0) : m_stopWait;
    const bool drained =
        m_state->progressed.wait_until(lock, Clock::now() + wait, [&] { return m_state->done >= target; });
    if (drained) {
        lock.unlock();
        m_thread.join();
        return;
    }
    // The thread keeps the shared state alive and ends after the task it is stuck in.
    m_state->tasks.clear();
    lock.unlock();
    m_thread.detach();
}

bool LogWorker::waitForRoom(std::unique_lock<std::mutex>& lock)
{
    State& state = *m_state;
    const auto room = [&] { return state.tasks.size() < m_capacity; };
    // The exit has begun, or the queue has already stayed full for a whole wait: no (more) waiting.
    const auto noWaiting = [&] { return state.stopping || state.closing || state.gaveUp || state.dropped > 0; };
    // The predicate is checked first, so free room means no wait at all; with dropped > 0 a full
    // queue answers false at once, and this message is dropped too.
    state.hasRoom.wait_until(lock, Clock::now() + m_postWait, [&] { return room() || noWaiting(); });
    return room();
}

void LogWorker::post(std::function<void()> task)
{
    {
        std::unique_lock lock(m_state->mutex);
        if (!waitForRoom(lock)) {
            ++m_state->dropped;
            m_state->hasRoom.notify_all();  // whoever else waits for room drops too
            return;
        }
        push(std::move(task));
    }
    m_state->hasWork.notify_one();
}

void LogWorker::postKept(std::function<void()> task)
{
    {
        std::unique_lock lock(m_state->mutex);
        // The answer is ignored: the task goes in even when the queue is full, so its size can
        // pass m_capacity.
        waitForRoom(lock);
        push(std::move(task));
    }
    m_state->hasWork.notify_one();
}

bool LogWorker::postUntil(std::function<void()> task, Clock::time_point deadline)
{
    {
        std::unique_lock lock(m_state->mutex);
        const auto room = [this] { return m_state->tasks.size() < m_capacity; };
        m_state->hasRoom.wait_until(lock, deadline,
                                    [&] { return room() || m_state->stopping || m_state->dropped > 0; });
        if (!room()) {
            // Once set, gaveUp makes later posts and the destructor skip their waits.
            m_state->gaveUp = true;
            m_state->hasRoom.notify_all();
            return false;
        }
        push(std::move(task));
    }
    m_state->hasWork.notify_one();
    return true;
}

void LogWorker::push(std::function<void()> task)
{
    // The note goes in before the task, so it follows the messages queued before the drops.
    pushDropNote();
    m_state->tasks.push_back(std::move(task));
    ++m_state->posted;
}

void LogWorker::pushDropNote()
{
    if (m_state->dropped == 0)
        return;
    if (m_dropNote) {
        // The count is captured by value because dropped is reset just below.
        m_state->tasks.push_back([note = m_dropNote, dropped = m_state->dropped] { note(dropped); });
        ++m_state->posted;
    }
    // Reset even when there is no note callback, so counts never pile up.
    m_state->dropped = 0;
}

void LogWorker::drain()
{
    std::unique_lock lock(m_state->mutex);
    const std::uint64_t target = m_state->posted;
    // There is no timeout: if a task hangs, this call hangs with it.
    m_state->progressed.wait(lock, [&] { return m_state->done >= target; });
}

bool LogWorker::drainUntil(Clock::time_point deadline)
{
    std::unique_lock lock(m_state->mutex);
    // From here on waitForRoom returns at once, and the notify frees posters already waiting.
    m_state->closing = true;
    m_state->hasRoom.notify_all();
    const std::uint64_t target = m_state->posted;
    const bool drained = m_state->progressed.wait_until(lock, deadline, [&] { return m_state->done >= target; });
    // gaveUp, once set, stays set, so the destructor's stop wait becomes zero.
    m_state->gaveUp = m_state->gaveUp || !drained;
    return drained;
}

void LogWorker::run(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            state->hasWork.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
            if (state->tasks.empty())
                return;  // stopping, and everything queued has been written (or dropped)
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        // One slot was freed, so one waiting poster may go on.
        state->hasRoom.notify_one();
        task();
        task = nullptr;  // what the task holds goes before it counts as done
        {
            std::lock_guard lock(state->mutex);
            // done rises only after the task and its captures are gone, so a drain that returns
            // sees their effects complete.
            ++state->done;
        }
        state->progressed.notify_all();
    }
}

}  // namespace velmora::logging
