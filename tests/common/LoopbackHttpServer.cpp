/*
 * Implements the loopback HTTP test server. A missing-path handler on QHttpServer funnels every
 * request into answer(), which records it and then parks the responder for a silent path, runs the
 * path's handler, or writes a 404 with "{}". Calls to handle() and neverAnswer() each take the
 * path out of the other table, so the latest call for a path decides. Requests are kept in arrival
 * order, and requests(path) filters them by exact path.
 */
#include "common/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTcpServer>

namespace velmora::test {

namespace {

QString methodText(QHttpServerRequest::Method method)
{
    // valueToKey gives the enum key name or null for a value with no key; upper-casing turns a key
    // such as "Get" into "GET", and null falls back to "UNKNOWN".
    const char* key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(method));
    return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

}  // namespace

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    // Headers are scanned in order, and names are compared case-insensitively, so "content-type"
    // finds "Content-Type".
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(quint16 port)
{
    // No routes are registered, so every request, whatever its path, reaches answer().
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        answer(request, std::move(responder));
    });
    // listen() answers the bound port, or 0 when it fails; isListening() reads that 0.
    m_port = m_server.listen(QHostAddress::LocalHost, port);
}

// Held responders go before the server and its sockets.
LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

void LoopbackHttpServer::reply(const QString& path, ScriptedReply reply)
{
    // A fixed reply is a handler that ignores the request and returns a copy of the stored reply
    // each time.
    handle(path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void LoopbackHttpServer::replyJson(const QString& path, const QByteArray& json, int status)
{
    reply(path, ScriptedReply{status, json, "application/json"});
}

void LoopbackHttpServer::handle(const QString& path, Handler handler)
{
    // answer() checks the silent set before the handlers, so the path must leave it for the
    // handler to be reached.
    m_silent.remove(path);
    m_handlers.insert(path, std::move(handler));
}

void LoopbackHttpServer::neverAnswer(const QString& path)
{
    m_handlers.remove(path);
    m_silent.insert(path);
}

QList<RecordedRequest> LoopbackHttpServer::requests(const QString& path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

quint16 LoopbackHttpServer::unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::answer(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    // The recorded path has no query, so scripts and requests(path) match on path alone; the query
    // is kept apart.
    RecordedRequest recorded{methodText(request.method()), request.url().path(), request.query(), request.headers(),
                             request.body()};
    m_requests.append(recorded);

    if (m_silent.contains(recorded.path)) {
        // The moved responder is kept on the heap, so the connection stays open unanswered until
        // the server is destroyed; heldCount() counts these.
        m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        return;
    }
    const auto handler = m_handlers.constFind(recorded.path);
    if (handler == m_handlers.cend()) {
        responder.write(QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"),
                        QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    // The handler runs once per request, and its int status is cast to a StatusCode, e.g. 503.
    const ScriptedReply scripted = (*handler)(recorded);
    responder.write(scripted.body, scripted.contentType,
                    static_cast<QHttpServerResponder::StatusCode>(scripted.status));
}

}  // namespace velmora::test
