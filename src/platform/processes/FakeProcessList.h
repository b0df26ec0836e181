/*
 * Holds a process list set by hand and hands out copies of it under one mutex, counting each read
 * of it.
 */
#pragma once

#include "platform/processes/ProcessList.h"

#include <QMutex>
#include <QMutexLocker>

namespace velmora::platform {

// Processes set by hand in tests.
class FakeProcessList final : public ProcessList {
public:
    QList<RunningProcess> runningProcesses() const override
    {
        const QMutexLocker lock(&m_mutex);
        // Counted on every call, even when the list is empty; the counter is mutable so this const
        // override can change it.
        ++m_reads;
        return m_processes;
    }
    void setProcesses(const QList<RunningProcess>& processes)
    {
        const QMutexLocker lock(&m_mutex);
        m_processes = processes;
    }
    // One process per name, with made-up ids from 1000 on.
    void setNames(const QStringList& names)
    {
        QList<RunningProcess> processes;
        // Each id comes from the list's size at that moment, so names "a" and "b" get 1000 and
        // 1001, and a repeated name still gets its own id.
        for (const QString& name : names)
            processes.append({1000 + processes.size(), {name}});
        setProcesses(processes);
    }
    int reads() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_reads;
    }

private:
    mutable QMutex m_mutex;
    QList<RunningProcess> m_processes;
    // Guarded by m_mutex, like m_processes.
    mutable int m_reads = 0;
};

}  // namespace velmora::platform
