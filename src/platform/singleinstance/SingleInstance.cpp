#include "platform/singleinstance/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {
// A hand-off is a few URLs; anything larger is not ours.
constexpr qint64 kMaxMessageBytes = 64 * 1024;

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

bool SingleInstance::sendToRunning(const QStringList& urls, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsSameUser(socket)) {
        socket.abort();
        return false;
    }
    socket.write(urls.join('\n').toUtf8());
    socket.write("\n");
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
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
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            QStringList urls;
            for (const QByteArray& line : buffer->split('\n')) {
                if (!line.trimmed().isEmpty())
                    urls.append(QString::fromUtf8(line.trimmed()));
            }
            if (!urls.isEmpty())
                Q_EMIT urlsReceived(urls);
        });
    }
}

}  // namespace velmora::platform
