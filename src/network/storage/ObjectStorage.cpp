#include "network/storage/ObjectStorage.h"

#include "network/storage/S3ObjectStorage.h"

#include <QCoreApplication>
#include <QPointer>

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
    if (!storage)
        storage = new S3ObjectStorage(QCoreApplication::instance());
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
