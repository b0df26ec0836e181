#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

using Task = std::function<void()>;
using Duration = std::chrono::milliseconds;

// Shared between a scheduled task and the handles given out for it.
class TaskState {
public:
    explicit TaskState(const QObject* owner) : m_owner(owner), m_hasOwner(owner != nullptr) {}

    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }
    // A task bound to an owner never runs once that owner is gone.
    bool runnable() const { return !cancelled() && (!m_hasOwner || !m_owner.isNull()); }

private:
    std::atomic<bool> m_cancelled{false};
    QPointer<const QObject> m_owner;
    const bool m_hasOwner;
};

// Cancels a scheduled task; copies refer to the same task. An empty handle does nothing.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<TaskState> state) : m_state(std::move(state)) {}

    void cancel() const
    {
        if (m_state)
            m_state->cancel();
    }
    bool isActive() const { return m_state && m_state->runnable(); }

private:
    std::shared_ptr<TaskState> m_state;
};

}  // namespace velmora
