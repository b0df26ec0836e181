#pragma once

#include "platform/diskspace/DiskSpace.h"

#include <QMutex>
#include <QMutexLocker>

namespace velmora::platform {

// Free space set by hand in tests; the same figure for every folder.
class FakeDiskSpace final : public DiskSpace {
public:
    std::optional<quint64> freeBytes(const QString&) const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_freeBytes;
    }
    void setFreeBytes(std::optional<quint64> value)
    {
        const QMutexLocker lock(&m_mutex);
        m_freeBytes = value;
    }

private:
    mutable QMutex m_mutex;
    std::optional<quint64> m_freeBytes = quint64{1} << 40;
};

}  // namespace velmora::platform
