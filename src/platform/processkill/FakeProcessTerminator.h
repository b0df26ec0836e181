/*
 * A test double for ProcessTerminator. Tests register pids with their owner uid and may set the
 * client's own uid and pid. terminate() then runs the same terminateRefusal rule as the real
 * terminator and, when that allows it, records a SIGTERM instead of sending one. One mutex guards
 * all state, so any thread may call it.
 */
#pragma once

#include "platform/processkill/ProcessTerminator.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <csignal>

namespace velmora::platform {

// Processes and owners set by hand in tests; applies the same refusals as the real one and records
// every signal it would have sent.
class FakeProcessTerminator final : public ProcessTerminator {
public:
    struct Sent {
        qint64 pid;
        int signal;
        bool operator==(const Sent&) const = default;
    };

    TerminateResult terminate(qint64 pid) override
    {
        const QMutexLocker lock(&m_mutex);
        // A pid that was never added, or was already terminated, has no owner, so terminateRefusal
        // gives NotRunning unless InvalidPid or OwnProcess comes first.
        const std::optional<uint> owner = m_owners.contains(pid) ? std::optional<uint>(m_owners.value(pid)) : std::nullopt;
        if (const auto refused = terminateRefusal(pid, owner, m_ownUid, m_ownPid))
            return *refused;
        m_sent.append({pid, SIGTERM});
        // Dropped so that a second terminate of the same pid gives NotRunning, as it would for a
        // process that has exited.
        m_owners.remove(pid);
        return TerminateResult::Sent;
    }

    void setIdentity(uint ownUid, qint64 ownPid)
    {
        const QMutexLocker lock(&m_mutex);
        m_ownUid = ownUid;
        m_ownPid = ownPid;
    }
    void addProcess(qint64 pid, uint ownerUid)
    {
        const QMutexLocker lock(&m_mutex);
        m_owners.insert(pid, ownerUid);
    }
    QList<Sent> sent() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_sent;
    }

private:
    mutable QMutex m_mutex;
    QMap<qint64, uint> m_owners;
    // These apply when setIdentity is not called: addProcess(7, 1000) followed by terminate(7) is
    // Sent, while terminate(4242) is OwnProcess.
    uint m_ownUid = 1000;
    qint64 m_ownPid = 4242;
    QList<Sent> m_sent;
};

}  // namespace velmora::platform
