#include "platform/processkill/LinuxProcessTerminator.h"

#include <QFile>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// The process a thread id belongs to, from the "Tgid:" line of its status; nothing when unreadable.
std::optional<qint64> threadGroupOf(const QString& processDir)
{
    QFile status(processDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.read(4096).split('\n')) {
        if (!line.startsWith("Tgid:"))
            continue;
        bool ok = false;
        const qint64 group = line.mid(5).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(group) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

LinuxProcessTerminator::LinuxProcessTerminator(QString procRoot) : m_procRoot(std::move(procRoot)) {}

TerminateResult LinuxProcessTerminator::terminate(qint64 pid)
{
    std::optional<uint> owner;
    // kill(2) with the id of any thread signals that thread's whole process: judge that process.
    qint64 process = pid;
    if (pid > 0) {
        const QString processDir = m_procRoot + QLatin1Char('/') + QString::number(pid);
        struct stat info {};
        if (::stat(QFile::encodeName(processDir).constData(), &info) == 0)
            owner = info.st_uid;
        process = threadGroupOf(processDir).value_or(pid);
    }
    if (const auto refused = terminateRefusal(process, owner, ::getuid(), ::getpid()))
        return *refused;
    if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
        return TerminateResult::Sent;
    return errno == ESRCH ? TerminateResult::NotRunning : TerminateResult::Failed;
}

}  // namespace velmora::platform
