#include "platform/processkill/LinuxProcessTerminator.h"

#include "runtime/Installed.h"

#include <QFile>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace velmora::platform {

LinuxProcessTerminator::LinuxProcessTerminator(QString procRoot) : m_procRoot(std::move(procRoot)) {}

TerminateResult LinuxProcessTerminator::terminate(qint64 pid)
{
    std::optional<uint> owner;
    if (pid > 0) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(m_procRoot + QLatin1Char('/') + QString::number(pid));
        if (::stat(path.constData(), &info) == 0)
            owner = info.st_uid;
    }
    if (const auto refused = terminateRefusal(pid, owner, ::getuid(), ::getpid()))
        return *refused;
    if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
        return TerminateResult::Sent;
    return errno == ESRCH ? TerminateResult::NotRunning : TerminateResult::Failed;
}

namespace {
Installed<ProcessTerminator> g_installed;
}

ProcessTerminator& ProcessTerminator::shared()
{
    return g_installed.orDefault<LinuxProcessTerminator>();
}

void ProcessTerminator::setShared(ProcessTerminator* terminator)
{
    g_installed.set(terminator);
}

}  // namespace velmora::platform
