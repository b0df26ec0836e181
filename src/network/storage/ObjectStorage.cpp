/*
 * Reaches the process-wide storage client through its service slot and lets another instance be
 * swapped in.
 */
#include "network/storage/ObjectStorage.h"

#include "runtime/ServiceSlot.h"

namespace velmora::storage {

ObjectStorage& ObjectStorage::shared()
{
    return ServiceSlot<ObjectStorage>::get();
}

void ObjectStorage::setShared(ObjectStorage* storage)
{
    ServiceSlot<ObjectStorage>::replace(storage);
}

}  // namespace velmora::storage
