#include "support/logging/LogWorker.h"

namespace velmora::logging {

LogWorker::LogWorker(std::size_t capacity, std::chrono::milliseconds stopWait)
    : m_capacity(capacity), m_stopWait(stopWait), m_thread([state = m_state] { run(state); })
{
}

LogWorker::~LogWorker()
{
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    m_state->hasWork.notify_one();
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

void LogWorker::post(std::function<void()> task)
{
    {
        std::unique_lock lock(m_state->mutex);
        m_state->hasRoom.wait(lock, [this] { return m_state->tasks.size() < m_capacity; });
        m_state->tasks.push_back(std::move(task));
        ++m_state->posted;
    }
    m_state->hasWork.notify_one();
}

bool LogWorker::postUntil(std::function<void()> task, Clock::time_point deadline)
{
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->hasRoom.wait_until(lock, deadline, [this] { return m_state->tasks.size() < m_capacity; }))
            return false;
        m_state->tasks.push_back(std::move(task));
        ++m_state->posted;
    }
    m_state->hasWork.notify_one();
    return true;
}

void LogWorker::drain()
{
    std::unique_lock lock(m_state->mutex);
    const std::uint64_t target = m_state->posted;
    m_state->progressed.wait(lock, [&] { return m_state->done >= target; });
}

bool LogWorker::drainUntil(Clock::time_point deadline)
{
    std::unique_lock lock(m_state->mutex);
    const std::uint64_t target = m_state->posted;
    const bool drained = m_state->progressed.wait_until(lock, deadline, [&] { return m_state->done >= target; });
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
        state->hasRoom.notify_one();
        task();
        task = nullptr;  // what the task holds goes before it counts as done
        {
            std::lock_guard lock(state->mutex);
            ++state->done;
        }
        state->progressed.notify_all();
    }
}

}  // namespace velmora::logging
