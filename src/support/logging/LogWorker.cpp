#include "support/logging/LogWorker.h"

#include <future>

namespace velmora::logging {

LogWorker::LogWorker(std::size_t capacity) : m_capacity(capacity), m_thread([this] { run(); })
{
}

LogWorker::~LogWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_hasWork.notify_one();
    m_thread.join();
}

void LogWorker::post(std::function<void()> task)
{
    {
        std::unique_lock lock(m_mutex);
        m_hasRoom.wait(lock, [this] { return m_tasks.size() < m_capacity; });
        m_tasks.push_back(std::move(task));
    }
    m_hasWork.notify_one();
}

void LogWorker::drain()
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post([&done] { done.set_value(); });
    finished.wait();
}

void LogWorker::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_hasWork.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;  // stopping, and everything queued has been written
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        m_hasRoom.notify_one();
        task();
    }
}

}  // namespace velmora::logging
