#pragma once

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

    static DiskSpace& shared();
    // Installs an implementation (not owned); nullptr restores the Linux one.
    static void setShared(DiskSpace* space);
};

}  // namespace velmora::platform
