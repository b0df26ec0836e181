#pragma once

#include "common/FakeGateway.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/Scheduler.h"
#include "runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

#include <deque>
#include <memory>
#include <vector>

namespace velmora::test {

// A WebSocket server on 127.0.0.1 that records every text frame of every connection it accepts.
class LoopbackWsServer {
public:
    struct Connection {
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
    const QStringList& frames(int connection) const { return m_connections.at(connection)->frames; }
    QStringList lastFrames() const { return m_connections.empty() ? QStringList() : m_connections.back()->frames; }
    QWebSocket* socket(int connection) const { return m_connections.at(connection)->socket; }

private:
    QWebSocketServer m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

// A deployment that reaches the server over plain ws on loopback.
DeploymentConfig loopbackDeployment(const QString& messagingHost);

QJsonObject parseObject(const QString& text);
// Runs the event loop for a short while: long enough for loopback traffic that should NOT happen.
void quietPeriod();

}  // namespace velmora::test
