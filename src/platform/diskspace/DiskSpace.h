#pragma once

#include "runtime/ServiceSlot.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora::platform {

// Free space of the volume that holds a folder.
class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Block size × free blocks, the blocks reserved for the superuser included; nothing when the
    // volume's figures cannot be read. Safe from any thread.
    virtual std::optional<quint64> freeBytes(const QString& folder) const = 0;

    static DiskSpace& shared() { return ServiceSlot<DiskSpace>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(DiskSpace* space) { ServiceSlot<DiskSpace>::replace(space); }
};

}  // namespace velmora::platform
