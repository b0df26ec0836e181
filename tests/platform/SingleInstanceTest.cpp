/*
 * Tests the single-instance hand-off over a local socket, where a second launch passes its URLs to
 * a running client through SingleInstance::sendToRunning and the running side emits them as
 * urlsReceived. Three kinds of listener are checked: one owned by another user in a forked child,
 * a real running SingleInstance with a recorder on its signal, and a raw socket that is never
 * read. Each test checks the HandOff value the sender returns. The size test sends from a worker
 * thread while the test thread spins its event loop, then reads the process-wide log set up by
 * startLogging to find the refusal line.
 */
#include "platform/singleinstance/SingleInstance.h"
#include "support/logging/ZRLogManager.h"

#include "common/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

namespace velmora::platform {
// Readable hand-off results in failure messages.
void PrintTo(SingleInstance::HandOff result, std::ostream* out)
{
    *out << SingleInstance::describe(result).toStdString();
}
}  // namespace velmora::platform

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

// A listener of another user on `path`, in a child process: it accepts one connection and writes
// whatever it reads to `received`. The child uses system calls only (it is forked from a threaded
// process).
pid_t startForeignListener(const QByteArray& path, int ready, int received)
{
    // fork gives the parent the child's pid and the child 0, so only the child goes on. A failed
    // fork (-1) also returns, and the caller's ASSERT_GT rejects it.
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // The group is switched first, because once setuid has dropped root a later setgid would no
    // longer be permitted. Exit code 2 stands for a failed switch, and the parent then never gets
    // the ready byte.
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
        ::_exit(2);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is value-initialized and strncpy copies at most one byte less than sun_path
    // holds, so the path always stays zero-terminated, cut short if it is too long.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    // Any failed step exits with code 3 before the ready byte is written. The parent's poll then
    // sees the pipe closed, read returns 0 and the test is skipped.
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path.constData(), 0777) != 0 || ::listen(server, 4) != 0)
        ::_exit(3);
    (void)!::write(ready, "r", 1);
    // Only one connection is taken. Every byte read from it is copied into `received` until the
    // peer closes or read fails; otherwise the child lives until the parent's SIGKILL.
    const int peer = ::accept(server, nullptr, nullptr);
    char buffer[512];
    for (ssize_t n; peer >= 0 && (n = ::read(peer, buffer, sizeof buffer)) > 0;)
        (void)!::write(received, buffer, static_cast<size_t>(n));
    ::_exit(0);
}

TEST(SingleInstanceTest, HandsNothingToAListenerOfAnotherUser)
{
    // Only root can start the child under another uid.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener as another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The child, no longer root, must be able to create its socket inside this directory.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString name = dir.filePath(QStringLiteral("velmora-client"));

    int ready[2];
    int received[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Non-blocking, so the read after the hand-off returns at once whether or not the child
    // forwarded anything.
    ASSERT_EQ(::pipe2(received, O_NONBLOCK), 0);
    const pid_t child = startForeignListener(QFile::encodeName(name), ready[1], received[1]);
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    ::close(received[1]);
    // Waits up to 5 s for the child's single byte. A timeout, an early exit (read gives 0) or an
    // error means no foreign listener came up, and that is a skip, not a failure.
    pollfd up{ready[0], POLLIN, 0};
    char started = 0;
    if (::poll(&up, 1, 5000) != 1 || ::read(ready[0], &started, 1) != 1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        GTEST_SKIP() << "no listener could run as another user here";
    }

    platform::SingleInstance second(name);
    const auto taken = second.sendToRunning({QStringLiteral("velmora://open?token=secret")}, 1000);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    char buffer[512];
    // A result of 0 (end of file) or -1 (nothing to read) both mean no byte of the URL arrived,
    // and both pass the EXPECT_LE below.
    const ssize_t leaked = ::read(received[0], buffer, sizeof buffer);
    ::close(ready[0]);
    ::close(received[0]);

    EXPECT_EQ(taken, platform::SingleInstance::HandOff::NoRunningClient) << "a socket of another user is not a running client of ours";
    // The max turns -1 into 0, so the failure message is built from a length that is never
    // negative.
    EXPECT_LE(leaked, 0) << "the URL reached another user: " << QByteArray(buffer, int(std::max<ssize_t>(leaked, 0))).constData();
}

// The process-wide log, in a folder that lives as long as the process.
QString loggedText()
{
    // flush comes before the read, so lines logged just before this call are already in the file.
    logging::ZRLogManager& logs = logging::ZRLogManager::sharedInstance();
    logs.flush();
    QFile file(logs.currentFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void startLogging()
{
    // Static, so the directory lasts until process exit. XDG_DATA_HOME is set only before the
    // manager first runs, so later calls leave a running log where it already is.
    static QTemporaryDir dataHome;
    if (!logging::ZRLogManager::running())
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    logging::ZRLogManager::start();
    logging::ZRLogManager::sharedInstance().addFileLogger();
}

using HandOff = platform::SingleInstance::HandOff;

// A second launch on a worker, so the running side's loop can answer here.
HandOff handOffFromWorker(const QString& name, const QStringList& urls, bool& finished)
{
    HandOff result = HandOff::NoRunningClient;
    // The worker writes `result` and `finished`. The test thread reads them only after join, which
    // orders the reads after those writes.
    std::thread sender([&] {
        result = platform::SingleInstance(name).sendToRunning(urls);
        finished = true;
    });
    // waitUntil keeps this thread's events moving for up to 10 s, so the listening SingleInstance
    // created on this thread can accept and answer the worker.
    velmora::test::waitUntil([&] { return finished; }, std::chrono::seconds(10));
    sender.join();
    return result;
}

TEST(SingleInstanceTest, TakesAHandOffUpToTheBoundAndRefusesALargerOneWithAnAnswerAndALogLine)
{
    startLogging();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("velmora-client"));
    platform::SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QList<QStringList> received;
    QObject::connect(&running, &platform::SingleInstance::urlsReceived, [&](const QStringList& urls) { received.append(urls); });

    const QString prefix = QStringLiteral("velmora://open?token=");
    // The line break ends the URL on the wire, so the largest link that fits is one byte short.
    const QString largest = prefix + QString(platform::SingleInstance::kMaxMessageBytes - 1 - prefix.size(), u'a');
    // `largest` is kMaxMessageBytes − 1 characters, all ASCII, so with its line break it is
    // exactly kMaxMessageBytes bytes. The two extra characters bring the line to kMaxMessageBytes
    // + 2.
    const QString tooLarge = largest + QStringLiteral("aa");
    struct Case {
        const char* name;
        QStringList urls;
        HandOff expected;
    };
    // In the third case each URL fits on its own, but the two lines together pass the bound. An
    // empty list is Taken but gives no signal, as the check below expects.
    const Case cases[] = {
        {"largest", {largest}, HandOff::Taken},
        {"too large", {tooLarge}, HandOff::Refused},
        {"too large in all", {largest, QStringLiteral("velmora://open?token=b")}, HandOff::Refused},
        {"no URL", {}, HandOff::Taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        bool finished = false;
        EXPECT_EQ(handOffFromWorker(name, c.urls, finished), c.expected);
        ASSERT_TRUE(finished);
        // Let the running side see the end of the connection.
        velmora::test::waitUntil([&] { return !received.isEmpty(); }, std::chrono::milliseconds(200));
        // Only a taken, non-empty list must arrive, and in one emission. A refused or empty
        // hand-off must leave `received` empty after the 200 ms wait.
        if (c.expected == HandOff::Taken && !c.urls.isEmpty())
            EXPECT_EQ(received, QList<QStringList>{c.urls});
        else
            EXPECT_TRUE(received.isEmpty());
    }
    // The refused cases above must have written this line. loggedText flushes first, so it is
    // already in the file.
    EXPECT_TRUE(loggedText().contains(QStringLiteral("hand-off of more than 65536 bytes was refused"))) << loggedText().toStdString();
}

TEST(SingleInstanceTest, AClientThatDoesNotAnswerIsReportedNotTakenForGranted)
{
    // A listener whose owner never reads: what a hung client's socket looks like.
    QTemporaryDir dir;
    // The socket is bound and listening but never accepted or read. The sender's connect still
    // succeeds through the backlog, yet no answer ever comes back.
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("velmora-client")));
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);

    // A short wait of 300 keeps the test quick. The expected result is Unanswered, not Taken and
    // not NoRunningClient.
    const HandOff result = platform::SingleInstance(QFile::decodeName(path)).sendToRunning({QStringLiteral("velmora://open?token=a")}, 300);
    ::close(server);
    EXPECT_EQ(result, HandOff::Unanswered);
    // describe gives a non-empty text for this result too, the same text PrintTo uses in failure
    // messages.
    EXPECT_FALSE(platform::SingleInstance::describe(result).isEmpty());
}

}  // namespace
