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

// The executable's path, or nothing when the link cannot be read: kernel threads and zombies have
// none, other users' processes answer EACCES unless we are root.
std::string_view readExecutableLink(int directoryFd, const char* path, std::array<char, kBufferSize>& buffer)
{
    const ssize_t length = ::readlinkat(directoryFd, path, buffer.data(), buffer.size());
    if (length <= 0 || length == static_cast<ssize_t>(buffer.size()))
        return {};
    return {buffer.data(), static_cast<size_t>(length)};
}

std::string_view executableBaseName(std::string_view target)
{
    // A replaced or removed executable still runs under its old name.
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted))
        target.remove_suffix(deleted.size());
    const size_t slash = target.rfind('/');
    return slash == std::string_view::npos ? target : target.substr(slash + 1);
}

// Room for "<pid>/<file>": far more than any process id takes.
using ProcessPath = std::array<char, 64>;
constexpr size_t kLongestFile = sizeof "comm" - 1;

// Builds "<pid>/<file>"; the caller checked that the id fits.
void setPath(ProcessPath& path, std::string_view pid, std::string_view file)
{
    std::memcpy(path.data(), pid.data(), pid.size());
    path[pid.size()] = '/';
    std::memcpy(path.data() + pid.size() + 1, file.data(), file.size());
    path[pid.size() + 1 + file.size()] = '\0';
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
    // A busy desktop has hundreds of processes and the monitor walks them every pass, so each
    // costs as few and as cheap system calls as can be: the executable link first, since only
    // programs have one, then the name from comm, which the kernel makes more cheaply than
    // stat. Only processes without a readable link need stat, to tell kernel threads apart.
    std::array<char, kBufferSize> buffer;
    std::array<char, kBufferSize> link;
    ProcessPath path;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!isProcessId(entry->d_name))
            continue;
        const std::string_view pid(entry->d_name);
        if (pid.size() + 1 + kLongestFile + 1 > path.size())
            continue;
        setPath(path, pid, "exe");
        const std::string_view executable = readExecutableLink(directoryFd, path.data(), link);
        std::string_view command;
        if (!executable.empty()) {
            setPath(path, pid, "comm");
            command = readSmallFile(directoryFd, path.data(), buffer);
            if (!command.empty() && command.back() == '\n')
                command.remove_suffix(1);
        } else {
            setPath(path, pid, "stat");
            const std::optional<StatLine> stat = parseStat(readSmallFile(directoryFd, path.data(), buffer));
            // Kernel threads are not programs: dropped before their name is even looked at.
            if (stat && !stat->kernelThread)
                command = stat->command;
        }
        // The process may be gone by now; then nothing is readable and it is skipped.
        if (command.empty())
            continue;
        const QString commandText = QString::fromUtf8(command.data(), static_cast<qsizetype>(command.size()));
        RunningProcess process{std::strtoll(entry->d_name, nullptr, 10), {commandText}};
        const std::string_view executableName = executableBaseName(executable);
        // Most programs are named after their executable: then no second text is made.
        if (!executableName.empty() && executableName != command) {
            const QString executableText = QFile::decodeName(
                QByteArray(executableName.data(), static_cast<qsizetype>(executableName.size())));
            if (executableText != commandText)
                process.names << executableText;
        }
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
