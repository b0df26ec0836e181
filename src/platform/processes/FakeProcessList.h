#pragma once

#include "platform/processes/ProcessList.h"

#include <QMutex>
#include <QMutexLocker>

namespace velmora::platform {

// Process names set by hand in tests.
class FakeProcessList final : public ProcessList {
public:
    QStringList runningProcessNames() const override
    {
        const QMutexLocker lock(&m_mutex);
        ++m_reads;
        return m_names;
    }
    // What setProcesses() gave; setNames() leaves it alone.
    QList<RunningProcess> runningProcesses() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_processes;
    }
    // Processes with ids; their names become the name list as well.
    void setProcesses(const QList<RunningProcess>& processes)
    {
        const QMutexLocker lock(&m_mutex);
        m_processes = processes;
        m_names.clear();
        for (const RunningProcess& process : processes)
            m_names << process.names;
    }
    void setNames(const QStringList& names)
    {
        const QMutexLocker lock(&m_mutex);
        m_names = names;
    }
    int reads() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_reads;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
    QList<RunningProcess> m_processes;
    mutable int m_reads = 0;
};

}  // namespace velmora::platform
