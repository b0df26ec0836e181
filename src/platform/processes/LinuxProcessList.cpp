#include "platform/processes/LinuxProcessList.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace velmora::platform {

namespace {

// Set in the flags of /proc/<pid>/stat for kernel threads.
constexpr quint64 kKernelThreadFlag = 0x00200000;

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

bool isKernelThread(const QString& processDir)
{
    const QByteArray stat = readSmallFile(processDir + QStringLiteral("/stat"));
    // "pid (comm) state ppid pgrp session tty_nr tpgid flags ..."; comm may hold spaces and ')'.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 7)
        return false;
    bool ok = false;
    const quint64 flags = fields.at(6).toULongLong(&ok);
    return ok && (flags & kKernelThreadFlag) != 0;
}

QString executableBaseName(const QString& processDir)
{
    // Readable for our own user's processes only; others answer EACCES and keep just their comm.
    char buffer[4096];
    const QByteArray link = QFile::encodeName(processDir + QStringLiteral("/exe"));
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer))
        return {};
    QString target = QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
    // A replaced or removed executable still runs under its old name.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

LinuxProcessList::LinuxProcessList(QString procRoot) : m_procRoot(std::move(procRoot)) {}

QList<RunningProcess> LinuxProcessList::runningProcesses() const
{
    QList<RunningProcess> processes;
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString processDir = m_procRoot + QLatin1Char('/') + entry;
        // The process may be gone by now; then nothing is readable and it is skipped.
        QByteArray comm = readSmallFile(processDir + QStringLiteral("/comm"));
        if (comm.endsWith('\n'))
            comm.chop(1);
        const QString command = QString::fromUtf8(comm);
        if (command.isEmpty() || isKernelThread(processDir))
            continue;
        RunningProcess process{pid, {command}};
        const QString executable = executableBaseName(processDir);
        if (!executable.isEmpty() && executable != command)
            process.names << executable;
        processes.append(std::move(process));
    }
    return processes;
}

QStringList ProcessList::runningProcessNames() const
{
    QStringList names;
    const QList<RunningProcess> processes = runningProcesses();
    for (const RunningProcess& process : processes)
        names << process.names;
    return names;
}

}  // namespace velmora::platform
