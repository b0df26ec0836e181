#pragma once

#include "runtime/Task.h"

namespace velmora {

// Every delay and repeating timer of the client goes through this interface, so tests can run
// long sequences on virtual time. Tasks run on the main thread. An owner, when given, ends the task
// with its lifetime.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs the task on a later turn of the main loop.
    virtual TaskHandle post(const QObject* owner, Task task) = 0;
    // Runs the task once after the delay.
    virtual TaskHandle after(Duration delay, const QObject* owner, Task task) = 0;
    // Runs the task every interval until cancelled; keeps ticking while a modal sheet is up.
    virtual TaskHandle every(Duration interval, const QObject* owner, Task task) = 0;

    // The process-wide scheduler (the services make a QtScheduler).
    static Scheduler& shared();
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(Scheduler* scheduler);
};

}  // namespace velmora
