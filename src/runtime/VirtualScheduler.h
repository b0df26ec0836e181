#pragma once

#include "runtime/Scheduler.h"

#include <cstdint>
#include <vector>

namespace velmora {

// Scheduler on virtual time for tests: nothing runs until advance() moves the clock, so hours of
// timers run in microseconds. Main thread only.
class VirtualScheduler final : public Scheduler {
public:
    TaskHandle post(const QObject* owner, Task task) override;
    TaskHandle after(Duration delay, const QObject* owner, Task task) override;
    TaskHandle every(Duration interval, const QObject* owner, Task task) override;

    // Runs, in time order, every task due within the span, then leaves the clock at its end.
    // Returns the number of tasks run.
    int advance(Duration span);
    // Runs what is due now (posted tasks and zero delays).
    int runDue() { return advance(Duration{0}); }
    // The main loop held for the span: the clock moves on and nothing runs. What fell due meanwhile
    // runs at the next advance, in time order; a repeating task runs once for the whole hold and
    // then keeps its interval from there, as a timer of a held loop does.
    void hold(Duration span);

    Duration now() const { return m_now; }
    // Tasks still waiting to run (cancelled ones excluded).
    int pendingCount() const;

private:
    struct Entry {
        Duration due;
        std::uint64_t sequence;
        Duration interval;  // zero for one-shot tasks
        std::shared_ptr<TaskState> state;
        Task task;
    };

    TaskHandle add(Duration delay, Duration interval, const QObject* owner, Task task);

    Duration m_now{0};
    std::uint64_t m_nextSequence = 0;
    std::vector<Entry> m_entries;
};

}  // namespace velmora
