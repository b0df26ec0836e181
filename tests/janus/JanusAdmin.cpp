/*
 * Asks a gateway's Admin API over a WebSocket. ask() opens the socket on first use with the admin
 * subprotocol, tags each request with a fresh transaction id and the secret, and waits up to 5 s
 * for the matching reply. handles() lists the sessions, then asks for each session's handles and
 * adds them up.
 */
#include "JanusAdmin.h"

#include "common/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocketHandshakeOptions>

using namespace std::chrono_literals;

namespace velmora::test {

JanusAdmin::JanusAdmin(QUrl url, QString secret) : m_url(std::move(url)), m_secret(std::move(secret))
{
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        // Every reply is kept and none is removed; ask() finds its own by transaction. Text that
        // is not JSON becomes an empty object that matches nothing.
        m_answers << QJsonDocument::fromJson(text.toUtf8()).object();
    });
}

// Returns nullopt when the socket does not connect within 5 s, when no matching reply comes within
// 5 s, or when the reply's "janus" is not "success".
std::optional<QJsonObject> JanusAdmin::ask(QJsonObject request)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({QStringLiteral("janus-admin-protocol")});
        m_socket.open(m_url, options);
        if (!waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5s))
            return std::nullopt;
    }
    // The counter keeps ids unique for this instance: admin-1, admin-2, and so on.
    const QString transaction = QStringLiteral("admin-%1").arg(++m_asked);
    request.insert(QStringLiteral("transaction"), transaction);
    request.insert(QStringLiteral("admin_secret"), m_secret);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    const auto answer = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject& a : m_answers) {
            if (a.value(QStringLiteral("transaction")).toString() == transaction)
                return a;
        }
        return std::nullopt;
    };
    // The wait's result is not used; answer() is checked again below, so a timeout leads to
    // nullopt.
    waitUntil([&] { return answer().has_value(); }, 5s);
    const std::optional<QJsonObject> got = answer();
    if (!got || got->value(QStringLiteral("janus")).toString() != QStringLiteral("success"))
        return std::nullopt;
    return got;
}

std::optional<int> JanusAdmin::handles()
{
    const std::optional<QJsonObject> sessions = ask({{QStringLiteral("janus"), QStringLiteral("list_sessions")}});
    // No answer to the session list means no count at all, rather than zero.
    if (!sessions)
        return std::nullopt;
    int count = 0;
    for (const QJsonValue session : sessions->value(QStringLiteral("sessions")).toArray()) {
        const std::optional<QJsonObject> handles = ask(
            {{QStringLiteral("janus"), QStringLiteral("list_handles")}, {QStringLiteral("session_id"), session.toInteger()}});
        // A session may end between the two questions.
        if (handles)
            count += static_cast<int>(handles->value(QStringLiteral("handles")).toArray().size());
    }
    return count;
}

}  // namespace velmora::test
