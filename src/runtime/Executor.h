#pragma once

#include "runtime/Task.h"

#include <QObject>

namespace velmora {

// Background work ("global queue") and the hop back to the main thread.
class Executor {
public:
    virtual ~Executor() = default;

    // Runs the task on a worker thread.
    virtual void background(Task task) = 0;
    // Runs the task on the main thread on a later loop turn, unless the context is gone by then.
    // A null context means the application.
    virtual void main(const QObject* context, Task task) = 0;

    static Executor& shared();
    static void setShared(Executor* executor);
};

// QThreadPool for background work; queued invocation for the main hop.
class ThreadPoolExecutor final : public Executor {
public:
    void background(Task task) override;
    void main(const QObject* context, Task task) override;
};

}  // namespace velmora
