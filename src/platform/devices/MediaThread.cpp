/*
 * Runs posted work on one QThread by making queued calls to a QObject that lives there, so every
 * piece runs on that thread in posting order.
 */
#include "platform/devices/MediaThread.h"

namespace velmora::platform {

MediaThread::MediaThread()
{
    m_thread.setObjectName(QStringLiteral("media"));
    // Queued calls run on their context object's thread, so moving it here sends all work to the
    // media thread.
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

MediaThread::~MediaThread()
{
    // The quit is queued behind the work already posted.
    QMetaObject::invokeMethod(&m_context, [this] { m_thread.quit(); }, Qt::QueuedConnection);
    m_thread.wait();
}

void MediaThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
}

void MediaThread::runAndWait(std::function<void()> work)
{
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::BlockingQueuedConnection);
}

}  // namespace velmora::platform
