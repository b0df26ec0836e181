/*
 * Reaches the shared executor through the service slot. It implements background work with Qt's
 * global thread pool and the main hop with a queued call on the application object.
 */
#include "runtime/Executor.h"

#include "runtime/ServiceSlot.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace velmora {

Executor& Executor::shared()
{
    return ServiceSlot<Executor>::get();
}

void Executor::setShared(Executor* executor)
{
    ServiceSlot<Executor>::replace(executor);
}

void ThreadPoolExecutor::background(Task task)
{
    QThreadPool::globalInstance()->start(std::move(task));
}

void ThreadPoolExecutor::main(const QObject* context, Task task)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop, and the task is dropped.
    if (!app)
        return;
    QPointer<const QObject> guard(context);
    // Records whether a context was given, so a null context is not mistaken for a destroyed one.
    const bool bound = context != nullptr;
    QMetaObject::invokeMethod(
        app,
        [guard, bound, task = std::move(task)]() {
            if (bound && guard.isNull())
                return;
            task();
        },
        Qt::QueuedConnection);
}

}  // namespace velmora
