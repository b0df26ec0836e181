#pragma once

#include "runtime/Scheduler.h"

namespace velmora {

// Scheduler on QTimer in the main thread. Timers run in every event loop, nested modal ones included.
class QtScheduler final : public Scheduler {
public:
    TaskHandle post(const QObject* owner, Task task) override;
    TaskHandle after(Duration delay, const QObject* owner, Task task) override;
    TaskHandle every(Duration interval, const QObject* owner, Task task) override;

private:
    TaskHandle start(Duration interval, bool repeat, const QObject* owner, Task task);
};

}  // namespace velmora
