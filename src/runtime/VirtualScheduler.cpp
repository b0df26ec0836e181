#include "runtime/VirtualScheduler.h"

#include <algorithm>

namespace velmora {

namespace {
// Repeating tasks shorter than this would let one advance() run without end.
constexpr Duration kShortestInterval{1};
// A bound on one advance(), so a task that keeps scheduling zero delays cannot hang a test.
constexpr int kMaxRunsPerAdvance = 10'000'000;
}  // namespace

TaskHandle VirtualScheduler::post(const QObject* owner, Task task)
{
    return add(Duration{0}, Duration{0}, owner, std::move(task));
}

TaskHandle VirtualScheduler::after(Duration delay, const QObject* owner, Task task)
{
    return add(std::max(delay, Duration{0}), Duration{0}, owner, std::move(task));
}

TaskHandle VirtualScheduler::every(Duration interval, const QObject* owner, Task task)
{
    const Duration step = std::max(interval, kShortestInterval);
    return add(step, step, owner, std::move(task));
}

TaskHandle VirtualScheduler::add(Duration delay, Duration interval, const QObject* owner, Task task)
{
    auto state = std::make_shared<TaskState>(owner);
    m_entries.push_back(Entry{m_now + delay, m_nextSequence++, interval, state, std::move(task)});
    return TaskHandle(state);
}

int VirtualScheduler::advance(Duration span)
{
    const Duration end = m_now + span;
    int runs = 0;
    while (runs < kMaxRunsPerAdvance) {
        std::erase_if(m_entries, [](const Entry& e) { return !e.state->runnable(); });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_entries.end() || next->due > end)
            break;
        // Tasks that fell due during a hold run late: the clock never goes back.
        m_now = std::max(m_now, next->due);
        Entry entry = *next;
        if (entry.interval > Duration{0}) {
            next->due = m_now + entry.interval;
            next->sequence = m_nextSequence++;
        } else {
            entry.state->cancel();  // one-shot: done once it runs
            m_entries.erase(next);
        }
        // The task may schedule or cancel others; entries are looked up afresh each turn.
        entry.task();
        ++runs;
    }
    m_now = std::max(m_now, end);
    return runs;
}

void VirtualScheduler::hold(Duration span)
{
    m_now += std::max(span, Duration{0});
}

int VirtualScheduler::pendingCount() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const Entry& e) { return e.state->runnable(); }));
}

}  // namespace velmora
