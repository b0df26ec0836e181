/*
 * Sends one command over a local socket and delivers exactly one answer through finished(): a
 * reply line, a transport error or a timeout. send arms a deadline on the chosen clock and writes
 * the line once connected. The readyRead and error handlers gather bytes until a newline arrives.
 * finish acts only once per send, guarded by m_done; it cancels the deadline and aborts the
 * socket, so no later event can answer again.
 */
#include "ControlClient.h"

#include "ControlServer.h"

#include <QEventLoop>
#include <QJsonDocument>

#include <optional>

namespace velmora::standin {

namespace {
QJsonObject transportFailure(const QString& why)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}
}  // namespace

ControlClient::ControlClient(QObject* parent, Scheduler* clock)
    : QObject(parent), m_clock(clock ? *clock : m_qtClock)
{
    // The server closes right after writing its answer, so a close that follows a complete line is
    // left to readyRead instead of being reported as a failure.
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error == QLocalSocket::PeerClosedError && m_received.contains('\n'))
            return;
        finish(transportFailure(QStringLiteral("control socket: %1").arg(m_socket.errorString())));
    });
    connect(&m_socket, &QLocalSocket::readyRead, this, [this] {
        m_received += m_socket.readAll();
        // Bounded by the server's own command limit, so a peer that never sends a newline cannot
        // grow the buffer without end.
        if (m_received.size() > ControlServer::kMaxCommandBytes) {
            finish(transportFailure(QStringLiteral("answer too long")));
            return;
        }
        const qsizetype end = m_received.indexOf('\n');
        if (end < 0)
            return;
        // Only the text before the first newline is parsed; any bytes after it are ignored.
        const QJsonDocument doc = QJsonDocument::fromJson(m_received.left(end));
        finish(doc.isObject() ? doc.object() : transportFailure(QStringLiteral("the answer is not a JSON object")));
    });
}

void ControlClient::send(const QString& socketPath, const QJsonObject& command, int timeoutMs)
{
    m_done = false;
    m_received.clear();
    // A deadline left over from an earlier send is cancelled before the new one is armed.
    m_deadline.cancel();
    m_deadline = m_clock.after(Duration(timeoutMs), this,
                               [this] { finish(transportFailure(QStringLiteral("no answer from the stand-in in time"))); });
    const QByteArray line = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n';
    // Single-shot, so the line is written once for this connection rather than again on a later
    // connected signal.
    connect(&m_socket, &QLocalSocket::connected, this, [this, line] { m_socket.write(line); },
            Qt::SingleShotConnection);
    m_socket.connectToServer(socketPath);
}

QJsonObject ControlClient::sendAndWait(const QString& socketPath, const QJsonObject& command, int timeoutMs)
{
    ControlClient client;
    QEventLoop loop;
    std::optional<QJsonObject> reply;
    connect(&client, &ControlClient::finished, &loop, [&](const QJsonObject& answer) {
        reply = answer;
        loop.quit();
    });
    client.send(socketPath, command, timeoutMs);
    // A missing socket fails at once, before the loop would run.
    if (!reply)
        loop.exec();
    // reply is set by now: either finish ran during send, or the loop quit only after the finished
    // handler stored the answer.
    return *reply;
}

void ControlClient::finish(const QJsonObject& reply)
{
    // Guards against a second answer, e.g. an error event arriving after the reply line has
    // already been handled.
    if (m_done)
        return;
    m_done = true;
    m_deadline.cancel();
    m_socket.abort();
    Q_EMIT finished(reply);
}

}  // namespace velmora::standin
