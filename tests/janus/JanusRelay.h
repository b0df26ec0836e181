#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>

namespace velmora::test {

// Stands between one room client and the gateway on a loopback port and passes every message on,
// so a test can put the gateway's answers in a chosen order: it can hold the client's messages
// back and make requests of its own on the client's session (their answers stay with the relay).
class JanusRelay : public QObject {
public:
    using Match = std::function<bool(const QJsonObject&)>;

    explicit JanusRelay(QUrl gateway);
    QUrl url() const;

    using Rewrite = std::function<void(QJsonObject&)>;
    // Client messages that match wait until release(); the first match only.
    void holdFromClient(Match match) { m_hold = std::move(match); }
    // The first client message that matches goes on as rewritten.
    void rewriteFromClient(Match match, Rewrite rewrite)
    {
        m_rewriteMatch = std::move(match);
        m_rewrite = std::move(rewrite);
    }
    bool holding() const { return !m_held.isEmpty(); }
    void release();
    // Only the first held message goes on; any others stay held, and the client's later ones behind them.
    void releaseFirst();

    // A request of the relay's own on the client's session.
    void sendOnSession(QJsonObject request);
    // Everything the gateway sent, the relay's own answers included.
    const QList<QJsonObject>& fromGateway() const { return m_fromGateway; }
    const QList<QJsonObject>& fromClient() const { return m_fromClient; }
    qint64 session() const { return m_session; }

private:
    void clientConnected();
    void fromClientText(const QString& text);
    void fromGatewayText(const QString& text);

    QUrl m_gateway;
    QWebSocketServer m_server;
    std::unique_ptr<QWebSocket> m_client;
    QWebSocket m_upstream;
    QList<QString> m_early;  // client messages before the gateway connection is up
    Match m_hold;
    Match m_rewriteMatch;
    Rewrite m_rewrite;
    QList<QString> m_held;
    QList<QJsonObject> m_fromGateway;
    QList<QJsonObject> m_fromClient;
    qint64 m_session = 0;
    int m_own = 0;
};

}  // namespace velmora::test
