#include "platform/processes/LinuxProcessList.h"

#include <QFile>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// Set in the flags of /proc/<pid>/stat for kernel threads.
constexpr quint64 kKernelThreadFlag = 0x00200000;
// Far more than a stat line or an executable path takes.
constexpr size_t kBufferSize = 4096;

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool isProcessId(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// What one read of /proc/<pid>/stat tells: "pid (comm) state ppid pgrp session tty_nr tpgid flags ...",
// where comm may hold spaces and parentheses and matches /proc/<pid>/comm.
struct StatLine {
    std::string_view command;
    bool kernelThread = false;
};

std::optional<StatLine> parseStat(std::string_view stat)
{
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    StatLine line{stat.substr(open + 1, close - open - 1)};
    // The flags are the seventh field after the name.
    size_t position = close + 1;
    for (int field = 0; field < 7; ++field) {
        position = stat.find_first_not_of(" \n", position);
        if (position == std::string_view::npos)
            return line;
        if (field < 6)
            position = stat.find_first_of(" \n", position);
        if (position == std::string_view::npos)
            return line;
    }
    quint64 flags = 0;
    const char* begin = stat.data() + position;
    const char* lineEnd = stat.data() + stat.size();
    const auto [end, error] = std::from_chars(begin, lineEnd, flags);
    const bool wholeField = end == lineEnd || *end == ' ' || *end == '\n';
    line.kernelThread = error == std::errc() && wholeField && (flags & kKernelThreadFlag) != 0;
    return line;
}

// Reads a whole small file below the directory in one call; empty when it cannot be read.
std::string_view readSmallFile(int directoryFd, const char* path, std::array<char, kBufferSize>& buffer)
{
    const FileDescriptor file(::openat(directoryFd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return {};
    const ssize_t length = ::read(file.get(), buffer.data(), buffer.size());
    return length > 0 ? std::string_view(buffer.data(), static_cast<size_t>(length)) : std::string_view();
}

QString executableBaseName(int directoryFd, const char* path, std::array<char, kBufferSize>& buffer)
{
    // Readable for our own user's processes only; others answer EACCES and keep just their comm.
    const ssize_t length = ::readlinkat(directoryFd, path, buffer.data(), buffer.size());
    if (length <= 0 || length == static_cast<ssize_t>(buffer.size()))
        return {};
    QString target = QFile::decodeName(QByteArray(buffer.data(), static_cast<int>(length)));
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
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(QFile::encodeName(m_procRoot).constData()));
    if (!directory)
        return processes;
    const int directoryFd = ::dirfd(directory.get());
    // One stat read per process (a few system calls) instead of a file object per file: a busy
    // desktop has hundreds of processes and the monitor walks them every pass.
    std::array<char, kBufferSize> buffer;
    std::array<char, 64> path;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!isProcessId(entry->d_name))
            continue;
        const size_t nameLength = std::strlen(entry->d_name);
        if (nameLength + sizeof "/stat" > path.size())
            continue;
        std::memcpy(path.data(), entry->d_name, nameLength);
        std::memcpy(path.data() + nameLength, "/stat", sizeof "/stat");
        // The process may be gone by now; then nothing is readable and it is skipped.
        const std::optional<StatLine> stat = parseStat(readSmallFile(directoryFd, path.data(), buffer));
        // Kernel threads are not programs: dropped before their name is even looked at.
        if (!stat || stat->kernelThread || stat->command.empty())
            continue;
        const QString command = QString::fromUtf8(stat->command.data(), static_cast<qsizetype>(stat->command.size()));
        RunningProcess process{std::strtoll(entry->d_name, nullptr, 10), {command}};
        std::memcpy(path.data() + nameLength, "/exe", sizeof "/exe");
        const QString executable = executableBaseName(directoryFd, path.data(), buffer);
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
