/*
 * Runs the messaging WebSocket on localhost. Connections on any path but /websocket are closed at
 * once; the rest are tracked in m_authenticated, first as not authenticated. An auth frame sets
 * that flag from SessionTokens::isChannelToken and is answered with code 200 or 402, and other
 * frames count only after an accepted auth. Received frames go to frames.jsonl with the auth token
 * masked and then out through frameReceived, while sendToClients pushes only to authenticated
 * sockets.
 */
#include "MessagingServer.h"

#include "Recorder.h"
#include "SessionTokens.h"
#include "StandinLog.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QWebSocket>

namespace velmora::standin {

namespace {

const QString kPath = QStringLiteral("/websocket");

QString compact(const QJsonObject& frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

// The frame as it may be written down: the auth frame's token masked.
QJsonObject masked(QJsonObject frame)
{
    if (frame.value(QStringLiteral("method")).toString() == QLatin1String("auth")) {
        QJsonObject payload = frame.value(QStringLiteral("playload")).toObject();
        if (payload.contains(QStringLiteral("params")))
            payload.insert(QStringLiteral("params"), QStringLiteral("***"));
        frame.insert(QStringLiteral("playload"), payload);
    }
    return frame;
}

QString describe(const QJsonObject& frame)
{
    // Gives a log label such as "auth", or the method followed by the cmd when playload has one.
    const QString method = frame.value(QStringLiteral("method")).toString();
    const QString cmd = frame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString();
    return cmd.isEmpty() ? method : QStringLiteral("%1 %2").arg(method, cmd);
}

}  // namespace

MessagingServer::MessagingServer(const SessionTokens& tokens, const Recorder& recorder, const StandinLog& log,
                                 QObject* parent)
    : QObject(parent),
      m_tokens(tokens),
      m_recorder(recorder),
      m_log(log),
      m_server(QStringLiteral("velmora-standin"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &MessagingServer::onNewConnection);
}

MessagingServer::~MessagingServer()
{
    // Works on a copy of the keys and clears the hash first. disconnect(this) drops this object's
    // connections, so the disconnected lambda cannot run against a half-destroyed server while the
    // sockets are deleted.
    const auto sockets = m_authenticated.keys();
    m_authenticated.clear();
    for (QWebSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

quint16 MessagingServer::listen(quint16 port)
{
    // Binds to the loopback address only; 0 asks for any free port, and serverPort() reports the
    // one chosen.
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server.serverPort();
}

int MessagingServer::authenticatedCount() const
{
    int count = 0;
    // Connections still waiting for auth, or refused, are kept with false and not counted.
    for (const bool authenticated : m_authenticated)
        count += authenticated ? 1 : 0;
    return count;
}

int MessagingServer::sendToClients(const QJsonObject& frame)
{
    const QString text = compact(frame);
    int delivered = 0;
    for (auto it = m_authenticated.cbegin(); it != m_authenticated.cend(); ++it) {
        // A socket counts as delivered only when it is authenticated and sendTextMessage reports
        // more than zero bytes.
        if (it.value() && it.key()->sendTextMessage(text) > 0)
            ++delivered;
    }
    m_log.line(QStringLiteral("ws -> %1 (%2 client(s))").arg(describe(frame)).arg(delivered));
    m_recorder.append(QStringLiteral("frames.jsonl"), QJsonObject{{QStringLiteral("direction"), QStringLiteral("sent")},
                                                                  {QStringLiteral("delivered"), delivered},
                                                                  {QStringLiteral("frame"), frame}});
    return delivered;
}

void MessagingServer::onNewConnection()
{
    // Takes every pending connection in one go, not just one per signal.
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        // The path must match exactly, so /websocket/ is refused too.
        if (socket->requestUrl().path() != kPath) {
            m_log.line(QStringLiteral("ws connection to %1 refused (path must be %2)")
                           .arg(socket->requestUrl().path(), kPath));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            socket->deleteLater();
            continue;
        }
        // Tracked as unauthenticated until an accepted auth frame flips the value.
        m_authenticated.insert(socket, false);
        m_log.line(QStringLiteral("ws connection opened"));
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { onText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // Removing the entry here keeps the hash limited to live sockets, which the destructor
            // and sendToClients rely on.
            m_authenticated.remove(socket);
            m_log.line(QStringLiteral("ws connection closed"));
            socket->deleteLater();
        });
    }
}

void MessagingServer::onText(QWebSocket* socket, const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        m_log.line(QStringLiteral("ws <- a frame that is not a JSON object, ignored"));
        return;
    }
    const QJsonObject frame = doc.object();
    const QString method = frame.value(QStringLiteral("method")).toString();
    // Recorded before the auth check, so frames sent before auth are kept in frames.jsonl even
    // though they are never emitted.
    m_recorder.append(QStringLiteral("frames.jsonl"), QJsonObject{{QStringLiteral("direction"), QStringLiteral("received")},
                                                                  {QStringLiteral("frame"), masked(frame)}});

    if (method == QLatin1String("auth")) {
        const QString token = frame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("params")).toString();
        const bool accepted = m_tokens.isChannelToken(token);
        // Overwrites the flag, so a refused auth on an already accepted connection takes its
        // access away again.
        m_authenticated.insert(socket, accepted);
        const QJsonObject answer{{QStringLiteral("method"), QStringLiteral("auth")},
                                 {QStringLiteral("code"), accepted ? 200 : 402},
                                 {QStringLiteral("msg"), accepted ? QStringLiteral("success") : QStringLiteral("token无效")}};
        socket->sendTextMessage(compact(answer));
        m_log.line(accepted ? QStringLiteral("ws <- auth accepted") : QStringLiteral("ws <- auth refused: unknown token (402)"));
    } else if (!m_authenticated.value(socket)) {
        m_log.line(QStringLiteral("ws <- %1 before auth, ignored").arg(describe(frame)));
        return;
    } else {
        m_log.line(QStringLiteral("ws <- %1").arg(describe(frame)));
    }
    // Auth frames are emitted whether accepted or not, always in masked form.
    Q_EMIT frameReceived(masked(frame));
}

}  // namespace velmora::standin
