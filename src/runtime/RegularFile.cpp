/*
 * Reads a file only if it is regular and at most maxBytes long. It opens the path non-blocking,
 * checks type and size with fstat on that same descriptor, then reads to end of file into a buffer
 * one byte longer than the bound. Each failure returns nullopt and, when `error` is given, a
 * message naming the path and the reason.
 */
#include "runtime/RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Closes the descriptor on every return path of readRegularFile; copying is deleted so it is
// closed only once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Words for the error text when the file is not regular; any type not tested here gets the generic
// wording.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a plain file");
}

}  // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("%1 %2").arg(path, why);
        return std::nullopt;
    };
    // An empty path has no name to put in the message, so it gets its own text instead of going
    // through fail().
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file named");
        return std::nullopt;
    }
    // Non-blocking, so opening a FIFO returns at once and the check below can refuse it.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // errno is saved at once because later calls may overwrite it.
        const int code = errno;
        if (code == ENOENT)
            return fail(QStringLiteral("does not exist"));
        return fail(QStringLiteral("cannot be read: %1").arg(qt_error_string(code)));
    }
    struct stat info {};
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names afterwards.
    if (::fstat(fd.get(), &info) != 0)
        return fail(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("is %1, not a regular file").arg(kindOf(info.st_mode)));
    const QString tooLarge = QStringLiteral("is larger than %1 bytes").arg(maxBytes);
    if (info.st_size > maxBytes)
        return fail(tooLarge);

    // The size may change while reading: read one byte past the bound to notice.
    QByteArray bytes;
    // With maxBytes 10 the buffer holds 11: if all 11 fill, the file grew past the bound since
    // fstat and is refused below.
    bytes.resize(maxBytes + 1);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        // A read interrupted by a signal is retried without counting anything.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
        // End of file; the file may have shrunk meanwhile, so total can be below the size fstat
        // gave.
        if (n == 0)
            break;
        total += n;
    }
    if (total > maxBytes)
        return fail(tooLarge);
    // Drops the unused tail so the result holds exactly the bytes read.
    bytes.truncate(total);
    return bytes;
}

}  // namespace velmora
