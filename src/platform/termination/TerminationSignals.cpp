/*
 * Turns SIGTERM, SIGINT and SIGHUP into one-byte writes on a socket pair. A QSocketNotifier on the
 * read end wakes the instance's event loop, where readSignal reads the byte and emits
 * terminationRequested. The handler and the instance share the file-scope descriptors, so the
 * constructor sets them before it installs any handler.
 */
#include "platform/termination/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// The write end of the self-pipe; a handler may only do async-signal-safe work.
int g_writeFd = -1;
int g_readFd = -1;
constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : TerminationRequests(parent)
{
    int fds[2];
    // If the pair cannot be made, no notifier or handler is set up, and the signals keep their
    // default effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    g_writeFd = fds[0];
    g_readFd = fds[1];
    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Handlers are reset before the descriptors close, so a late signal cannot write into a closed
    // or reused descriptor.
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    if (g_writeFd >= 0) {
        ::close(g_writeFd);
        ::close(g_readFd);
        g_writeFd = g_readFd = -1;
    }
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(g_readFd, &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

}  // namespace velmora::platform
