#include "runtime/QtScheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace velmora {

TaskHandle QtScheduler::post(const QObject* owner, Task task)
{
    return start(Duration{0}, false, owner, std::move(task));
}

TaskHandle QtScheduler::after(Duration delay, const QObject* owner, Task task)
{
    return start(delay, false, owner, std::move(task));
}

TaskHandle QtScheduler::every(Duration interval, const QObject* owner, Task task)
{
    return start(interval, true, owner, std::move(task));
}

TaskHandle QtScheduler::start(Duration interval, bool repeat, const QObject* owner, Task task)
{
    auto state = std::make_shared<TaskState>(owner);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return TaskHandle(state);
    // The timer is created on the main thread whichever thread schedules, and deletes itself
    // once its task can no longer run.
    auto create = [state, interval, repeat, task = std::move(task)]() mutable {
        if (!state->runnable())
            return;
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(!repeat);
        // Repeating ticks may drift by a few percent, which lets the system batch their wake-ups;
        // one-shot delays stay exact, as chained ones (countdowns) would add up the drift.
        timer->setTimerType(repeat ? Qt::CoarseTimer : Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state, task]() {
            if (!state->runnable()) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            if (timer->isSingleShot()) {
                state->cancel();
                timer->deleteLater();
            }
            task();
        });
        // QTimer counts in int milliseconds: a negative delay runs at once, a longer one than it can
        // hold waits as long as it can.
        timer->start(static_cast<int>(std::clamp<qint64>(interval.count(), 0, std::numeric_limits<int>::max())));
    };
    if (QThread::currentThread() == app->thread())
        create();
    else
        QMetaObject::invokeMethod(app, std::move(create), Qt::QueuedConnection);
    return TaskHandle(state);
}

}  // namespace velmora
