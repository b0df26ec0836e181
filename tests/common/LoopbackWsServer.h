/*
 * Declares the WebSocket test server. Connections are indexed in accept order, and each keeps its
 * socket and received text frames, so a test reads connection n or the latest one.
 */
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <vector>

namespace velmora::test {

// A WebSocket server on 127.0.0.1 that records every text frame of every connection it accepts.
class LoopbackWsServer {
public:
    struct Connection {
        // The QPointer becomes null once the socket is deleted; liveCount() and the destructor
        // rely on that.
        QPointer<QWebSocket> socket;
        QStringList frames;
    };

    LoopbackWsServer();
    ~LoopbackWsServer();
    LoopbackWsServer(const LoopbackWsServer&) = delete;
    LoopbackWsServer& operator=(const LoopbackWsServer&) = delete;

    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>", the messaging host of the deployment.
    QString host() const;
    QString url() const { return QStringLiteral("ws://%1/websocket").arg(host()); }

    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    int liveCount() const;
    // at() throws for an index past connectionCount(), whereas lastFrames() answers empty when
    // nothing has connected.
    const QStringList& frames(int connection) const { return m_connections.at(connection)->frames; }
    QStringList lastFrames() const { return m_connections.empty() ? QStringList() : m_connections.back()->frames; }
    QWebSocket* socket(int connection) const { return m_connections.at(connection)->socket; }

private:
    QWebSocketServer m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace velmora::test
