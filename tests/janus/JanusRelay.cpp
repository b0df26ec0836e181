/*
 * Sits between one client and the gateway. The server listens on loopback, and the first client to
 * connect opens the upstream socket. Each client message may be rewritten, is recorded, and is
 * then held, queued until upstream connects, or forwarded. Gateway messages are recorded, the
 * first session id is taken from them, and answers to the relay's own requests are kept from the
 * client. When either side disconnects, the other is closed.
 */
#include "JanusRelay.h"

#include <QJsonDocument>
#include <QWebSocketHandshakeOptions>

namespace velmora::test {
namespace {

const QString kProtocol = QStringLiteral("janus-protocol");
const QString kOwnPrefix = QStringLiteral("relay-");

QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

}  // namespace

JanusRelay::JanusRelay(QUrl gateway)
    : m_gateway(std::move(gateway)), m_server(QStringLiteral("janus relay"), QWebSocketServer::NonSecureMode)
{
    m_server.setSupportedSubprotocols({kProtocol});
    // No port is given, so the system picks one; url() reads it back from serverPort().
    m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")));
    connect(&m_server, &QWebSocketServer::newConnection, this, &JanusRelay::clientConnected);
    connect(&m_upstream, &QWebSocket::textMessageReceived, this, &JanusRelay::fromGatewayText);
    connect(&m_upstream, &QWebSocket::connected, this, [this] {
        // std::exchange empties m_early, so the queued messages go out once, in order.
        for (const QString& text : std::exchange(m_early, {}))
            m_upstream.sendTextMessage(text);
    });
    connect(&m_upstream, &QWebSocket::disconnected, this, [this] {
        if (m_client)
            m_client->close();
    });
}

QUrl JanusRelay::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void JanusRelay::clientConnected()
{
    // Taken even when refused: a second client's socket is deleted as this function returns.
    std::unique_ptr<QWebSocket> client(m_server.nextPendingConnection());
    if (m_client)
        return;  // one client only
    m_client = std::move(client);
    connect(m_client.get(), &QWebSocket::textMessageReceived, this, &JanusRelay::fromClientText);
    connect(m_client.get(), &QWebSocket::disconnected, this, [this] { m_upstream.close(); });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({kProtocol});
    m_upstream.open(m_gateway, options);
}

void JanusRelay::fromClientText(const QString& received)
{
    QString text = received;
    QJsonObject message = parsed(text);
    if (m_rewriteMatch && m_rewriteMatch(message)) {
        // Cleared before rewriting, so only the first matching message is changed.
        m_rewriteMatch = {};
        m_rewrite(message);
        text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    // Recorded after any rewrite, so fromClient() shows what was actually forwarded or held.
    m_fromClient << message;
    if (m_hold && m_hold(message)) {
        m_hold = {};
        m_held << text;
        return;
    }
    // Once anything is held, each later message queues behind it, so release() keeps the client's
    // order.
    if (!m_held.isEmpty()) {
        m_held << text;  // keeps the client's order
        return;
    }
    if (m_upstream.state() == QAbstractSocket::ConnectedState)
        m_upstream.sendTextMessage(text);
    else
        m_early << text;
}

void JanusRelay::release()
{
    for (const QString& text : std::exchange(m_held, {}))
        m_upstream.sendTextMessage(text);
}

void JanusRelay::releaseFirst()
{
    if (!m_held.isEmpty())
        m_upstream.sendTextMessage(m_held.takeFirst());
}

void JanusRelay::sendOnSession(QJsonObject request)
{
    // The prefix lets fromGatewayText keep the answer from the client; for example, relay-1.
    request.insert(QStringLiteral("transaction"), kOwnPrefix + QString::number(++m_own));
    // m_session stays 0 until the gateway's answer to session creation has been seen.
    request.insert(QStringLiteral("session_id"), m_session);
    // The client's token, when it uses one.
    for (const QJsonObject& sent : m_fromClient) {
        if (sent.contains(QStringLiteral("token"))) {
            request.insert(QStringLiteral("token"), sent.value(QStringLiteral("token")));
            break;
        }
    }
    m_upstream.sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
}

void JanusRelay::fromGatewayText(const QString& text)
{
    const QJsonObject message = parsed(text);
    m_fromGateway << message;
    // The first success answer without a session_id is taken as the reply to session creation, and
    // data.id is the session.
    if (!m_session && message.value(QStringLiteral("janus")).toString() == QStringLiteral("success") &&
        !message.contains(QStringLiteral("session_id")))
        m_session = message.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    // The relay's own answers are recorded above but never reach the client.
    if (message.value(QStringLiteral("transaction")).toString().startsWith(kOwnPrefix))
        return;
    if (m_client)
        m_client->sendTextMessage(text);
}

}  // namespace velmora::test
