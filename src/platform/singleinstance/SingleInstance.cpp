#include "platform/singleinstance/SingleInstance.h"

#include "support/logging/Log.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {
constexpr char kEnd = '\0';
const QByteArray kTaken = QByteArrayLiteral("ok\n");
const QByteArray kRefused = QByteArrayLiteral("refused\n");

// The socket name lies in a shared folder where another user can listen first; only a listener of
// our own user is a client of ours.
bool peerIsSameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : RunningInstance(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    return QStringLiteral("velmora-client-%1").arg(getuid());
}

SingleInstance::HandOff SingleInstance::sendToRunning(const QStringList& urls, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return HandOff::NoRunningClient;
    if (!peerIsSameUser(socket)) {
        socket.abort();
        return HandOff::NoRunningClient;
    }
    QByteArray message = urls.join('\n').toUtf8();
    message.append('\n').append(kEnd);
    socket.write(message);
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired()
           && socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
    }
    // The answer is one line; a client that hangs never sends it.
    QByteArray answer;
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        answer.append(socket.readAll());
    }
    answer.append(socket.readAll());
    const bool connected = socket.state() == QLocalSocket::ConnectedState;
    socket.abort();
    if (answer.startsWith(kTaken))
        return HandOff::Taken;
    if (answer.startsWith(kRefused) || !connected)
        return HandOff::Refused;
    return HandOff::Unanswered;
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    // Listening with access options replaces an existing socket file, so look for a live owner first.
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(500))
        return false;
    // What is left is a socket of a crashed instance: take its place.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::close()
{
    if (m_server)
        m_server->close();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handOff = std::make_shared<Reception>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, handOff] { receive(*socket, *handOff, false); });
        // A sender that closes without the end byte (an older client) ends its hand-off that way.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, handOff] { receive(*socket, *handOff, true); });
    }
}

void SingleInstance::receive(QLocalSocket& socket, Reception& handOff, bool closed)
{
    if (handOff.done)
        return;
    const QByteArray bytes = socket.readAll();
    const qsizetype end = bytes.indexOf(kEnd);
    if (!handOff.refused) {
        handOff.buffer.append(end >= 0 ? bytes.left(end) : bytes);
        if (handOff.buffer.size() > kMaxMessageBytes) {
            VLOG_WARN(QStringLiteral("single instance: a hand-off of more than %1 bytes was refused").arg(kMaxMessageBytes));
            handOff.refused = true;
            handOff.buffer.clear();
            socket.write(kRefused);
        }
    }
    // What follows a refusal is read and dropped until the sender has finished.
    if (end < 0 && !closed)
        return;
    handOff.done = true;
    if (!handOff.refused) {
        socket.write(kTaken);
        QStringList urls;
        for (const QByteArray& line : handOff.buffer.split('\n')) {
            if (!line.trimmed().isEmpty())
                urls.append(QString::fromUtf8(line.trimmed()));
        }
        handOff.buffer.clear();
        if (!urls.isEmpty())
            Q_EMIT urlsReceived(urls);
    }
    if (!closed)
        socket.disconnectFromServer();
}

}  // namespace velmora::platform
