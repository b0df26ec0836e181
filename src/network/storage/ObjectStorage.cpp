#include "network/storage/ObjectStorage.h"

#include "network/storage/S3ObjectStorage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace velmora::storage {

namespace {

std::atomic<ObjectStorage*> g_installed{nullptr};

// Owned by the application object so its network manager goes before the application does.
S3ObjectStorage& defaultStorage()
{
    static std::mutex mutex;
    static QPointer<S3ObjectStorage> storage;
    std::lock_guard lock(mutex);
    if (!storage) {
        QCoreApplication* const app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            storage = new S3ObjectStorage(app);
        } else {
            // Uploads may be the first to ask, on a worker thread; the network manager still has to
            // live (and die) on the main thread, where its replies are delivered.
            auto* created = new S3ObjectStorage;
            created->moveToThread(app->thread());
            storage = created;
            const QPointer<S3ObjectStorage> guard(created);
            QMetaObject::invokeMethod(
                app, [guard, app] {
                    if (guard)
                        guard->setParent(app);
                },
                Qt::QueuedConnection);
        }
    }
    return *storage;
}

}  // namespace

ObjectStorage& ObjectStorage::shared()
{
    if (ObjectStorage* installed = g_installed.load())
        return *installed;
    return defaultStorage();
}

void ObjectStorage::setShared(ObjectStorage* storage)
{
    g_installed.store(storage);
}

}  // namespace velmora::storage
