#pragma once

#include "platform/diskspace/DiskSpace.h"

namespace velmora::platform {

// statvfs(3). A folder that does not exist (yet) is measured on the volume that would hold it:
// its nearest existing parent.
class LinuxDiskSpace final : public DiskSpace {
public:
    std::optional<quint64> freeBytes(const QString& folder) const override;
};

}  // namespace velmora::platform
