/*
 * Serves the control socket. Each connection gets one command line, which handle parses, turns
 * into a frame with buildCommandFrame and passes to the messaging server. The server then writes
 * one reply line and disconnects. Per-socket state lives in an "answered" property, so a
 * connection is answered once even if more bytes arrive. Every refusal has the same
 * {ok:false,error} shape, built by refusal.
 */
#include "ControlServer.h"

#include "CommandFrame.h"
#include "MessagingServer.h"
#include "StandinLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>

#include <utility>

namespace velmora::standin {

namespace {

QByteArray replyLine(const QJsonObject& reply)
{
    // Compact JSON keeps the reply on a single line, which the appended newline ends for the
    // reader.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray refusal(const QString& why)
{
    return replyLine(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}});
}

}  // namespace

ControlServer::ControlServer(QString socketPath, MessagingServer& messaging, QString invigilatorId,
                             const StandinLog& log, QObject* parent)
    : QObject(parent),
      m_socketPath(std::move(socketPath)),
      m_messaging(messaging),
      m_invigilatorId(std::move(invigilatorId)),
      m_log(log)
{
    connect(&m_server, &QLocalServer::newConnection, this, &ControlServer::onNewConnection);
}

QString ControlServer::socketPathFor(quint16 httpPort)
{
    // Qt makes the runtime folder private to the user when it has to create it.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
           + QStringLiteral("/velmora-standin-%1.sock").arg(httpPort);
}

bool ControlServer::listen(QString* error)
{
    // Set before listen, since the option governs the socket that listen creates.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a stand-in that did not stop cleanly would block the name.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath)) {
        if (error)
            *error = QStringLiteral("cannot open the control socket %1: %2").arg(m_socketPath, m_server.errorString());
        return false;
    }
    return true;
}

void ControlServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // The socket deletes itself once the connection ends from either side, so finished
        // connections are not kept.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Once a connection is answered, any further bytes on it are ignored.
            if (socket->property("answered").toBool())
                return;
            if (!socket->canReadLine()) {
                // Input that still has no newline past the limit is refused at once rather than
                // buffered further, e.g. 65 537 bytes with no newline.
                if (socket->bytesAvailable() > kMaxCommandBytes) {
                    socket->setProperty("answered", true);
                    socket->write(refusal(QStringLiteral("command too long")));
                    socket->disconnectFromServer();
                }
                return;
            }
            socket->setProperty("answered", true);
            // readLine reads at most one byte fewer than its argument, so at most kMaxCommandBytes
            // bytes are taken, matching the limit checked above.
            socket->write(handle(socket->readLine(kMaxCommandBytes + 1)));
            socket->disconnectFromServer();
        });
    }
}

QByteArray ControlServer::handle(const QByteArray& line)
{
    // Trimmed so the newline and any surrounding spaces do not reach the parser.
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
    if (!doc.isObject())
        return refusal(QStringLiteral("the command is not a JSON object"));
    QString error;
    const auto frame = buildCommandFrame(doc.object(), m_invigilatorId, &error);
    if (!frame) {
        m_log.line(QStringLiteral("control: command refused: %1").arg(error));
        return refusal(error);
    }
    // Zero deliveries is reported as a refusal, so the sender learns that no client received the
    // command.
    const int delivered = m_messaging.sendToClients(*frame);
    if (delivered == 0)
        return refusal(QStringLiteral("no authenticated client on the messaging channel"));
    // requestId is the frame's own value, whether the sender gave it or buildCommandFrame
    // generated it.
    return replyLine(QJsonObject{{QStringLiteral("ok"), true},
                                 {QStringLiteral("delivered"), delivered},
                                 {QStringLiteral("requestId"), frame->value(QStringLiteral("requestId"))}});
}

}  // namespace velmora::standin
