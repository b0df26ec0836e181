#pragma once

#include "network/gateway/GatewayBackend.h"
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

// A gateway transport that holds each request until the test answers it.
class HeldGateway final : public GatewayBackend {
public:
    struct Request {
        QString url;
        QByteArray body;
        BodyCallback onBody;
        ErrorCallback onFailure;
    };

    void send(HttpMethod, const QString& url, const Headers&, const QByteArray& body, BodyCallback onBody,
              ErrorCallback onFailure) override
    {
        urls << url;
        bodies << body;
        m_pending.push_back({url, body, std::move(onBody), std::move(onFailure)});
    }
    void cancelAll() override { m_pending.clear(); }

    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // Answers the oldest request.
    void answer(const QByteArray& body) { take().onBody(body); }
    // Fails the oldest request with a transport error.
    void fail() { take().onFailure(NetError{-1004, 0, QStringLiteral("refused")}); }

    QStringList urls;
    QList<QByteArray> bodies;

private:
    Request take()
    {
        Request next = std::move(m_pending.front());
        m_pending.pop_front();
        return next;
    }
    std::deque<Request> m_pending;
};

// Installs a virtual-time scheduler for its lifetime.
class VirtualTime {
public:
    VirtualTime() { Scheduler::setShared(&scheduler); }
    ~VirtualTime() { Scheduler::setShared(nullptr); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    VirtualScheduler scheduler;
};

// Installs a deployment that reaches the server over plain ws on loopback, restoring the old one.
class LoopbackDeployment {
public:
    explicit LoopbackDeployment(const QString& messagingHost);
    ~LoopbackDeployment() { DeploymentConfig::setCurrent(m_saved); }
    LoopbackDeployment(const LoopbackDeployment&) = delete;
    LoopbackDeployment& operator=(const LoopbackDeployment&) = delete;

private:
    DeploymentConfig m_saved;
};

QJsonObject parseObject(const QString& text);
// Lets queued main-thread hops run (bounded), without waiting for sockets.
void settleEvents();
// Runs the event loop for a short while: long enough for loopback traffic that should NOT happen.
void quietPeriod();

}  // namespace velmora::test
