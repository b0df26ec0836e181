/*
 * Holds the platform-independent part of ending a process: the text for each result, and the one
 * refusal rule that the terminators apply before any signal goes out.
 */
#include "platform/processkill/ProcessTerminator.h"

#include <limits>

#include <sys/types.h>

namespace velmora::platform {

QString describe(TerminateResult result)
{
    switch (result) {
    case TerminateResult::Sent:
        return QStringLiteral("SIGTERM sent");
    case TerminateResult::OwnProcess:
        return QStringLiteral("refused: own process");
    case TerminateResult::OtherUser:
        return QStringLiteral("refused: another user's process");
    case TerminateResult::InvalidPid:
        return QStringLiteral("refused: invalid process id");
    case TerminateResult::NotRunning:
        return QStringLiteral("not running");
    case TerminateResult::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it gives
    // empty text.
    return {};
}

std::optional<TerminateResult> terminateRefusal(qint64 pid, std::optional<uint> ownerUid, uint ownUid, qint64 ownPid)
{
    // The checks run in this order, so the first one that fails names the refusal. A pid of 0 or
    // -5 is InvalidPid even when no such process exists. A pid above pid_t's range could not reach
    // kill(2) unchanged.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return TerminateResult::InvalidPid;
    // The client's own pid is refused before its owner is looked at, so OwnProcess wins even when
    // the owner is unknown.
    if (pid == ownPid)
        return TerminateResult::OwnProcess;
    if (!ownerUid)
        return TerminateResult::NotRunning;
    if (*ownerUid != ownUid)
        return TerminateResult::OtherUser;
    return std::nullopt;
}

}  // namespace velmora::platform
