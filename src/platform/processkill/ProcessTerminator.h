#pragma once

#include "runtime/ServiceSlot.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora::platform {

enum class TerminateResult {
    Sent,        // SIGTERM was delivered
    OwnProcess,  // refused: the client never ends itself
    OtherUser,   // refused: the process belongs to another user
    InvalidPid,  // refused: not the id of one process (0 and negative ids address groups)
    NotRunning,  // no such process
    Failed,      // the signal could not be sent
};

QString describe(TerminateResult result);

// The rule every implementation applies before signalling: nothing when the process may be ended,
// otherwise why not. `ownerUid` is the owner of the process, nothing when it is not running.
std::optional<TerminateResult> terminateRefusal(qint64 pid, std::optional<uint> ownerUid, uint ownUid,
                                                qint64 ownPid);

// Ends another program of the same user with SIGTERM, so it can shut down cleanly.
class ProcessTerminator {
public:
    virtual ~ProcessTerminator() = default;
    // Synchronous: the signal has been sent (or refused) when this returns. Any thread.
    virtual TerminateResult terminate(qint64 pid) = 0;

    static ProcessTerminator& shared() { return ServiceSlot<ProcessTerminator>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(ProcessTerminator* terminator) { ServiceSlot<ProcessTerminator>::replace(terminator); }
};

}  // namespace velmora::platform
