/*
 * Runs the WebSocket test server: it listens on a free loopback port, gives each accepted socket a
 * Connection whose frames grow with every text message, and deletes the remaining sockets when
 * destroyed.
 */
#include "common/LoopbackWsServer.h"

#include <QHostAddress>

#include <algorithm>

namespace velmora::test {

LoopbackWsServer::LoopbackWsServer() : m_server(QStringLiteral("loopback"), QWebSocketServer::NonSecureMode)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
        // nextPendingConnection() answers null once the queue is empty, so one signal drains every
        // waiting connection.
        while (QWebSocket* socket = m_server.nextPendingConnection()) {
            auto connection = std::make_unique<Connection>();
            connection->socket = socket;
            Connection* raw = connection.get();
            QObject::connect(socket, &QWebSocket::textMessageReceived,
                             [raw](const QString& text) { raw->frames << text; });
            m_connections.push_back(std::move(connection));
        }
    });
}

LoopbackWsServer::~LoopbackWsServer()
{
    m_server.close();
    // data() is null for a socket already deleted, and deleting null does nothing.
    for (const auto& connection : m_connections)
        delete connection->socket.data();
}

QString LoopbackWsServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

int LoopbackWsServer::liveCount() const
{
    // Closed connections still count in connectionCount() but not here.
    return static_cast<int>(std::count_if(m_connections.begin(), m_connections.end(), [](const auto& c) {
        return c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

}  // namespace velmora::test
