#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QHttpServer>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QHttpServerResponder;

namespace velmora::test {

// One request as the server saw it.
struct RecordedRequest {
    QString method;  // "GET", "POST", ...
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray& name) const;
    // The first value of the header (name compared case-insensitively); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// What the server answers.
struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

// An HTTP server on 127.0.0.1 for tests: records every request and answers by path from a script.
// Unscripted paths get 404. A path may be set never to answer, to exercise client time-outs.
class LoopbackHttpServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    // Listens on 127.0.0.1 at the given port; 0 picks a free one. Check isListening().
    explicit LoopbackHttpServer(quint16 port = 0);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path (path may carry a query).
    QString url(const QString& pathAndQuery) const;

    // Every request to the path gets this reply (replaces any earlier script for the path).
    void reply(const QString& path, ScriptedReply reply);
    // Shorthand: a 200 reply with the given JSON text.
    void replyJson(const QString& path, const QByteArray& json, int status = 200);
    // The reply is computed per request.
    void handle(const QString& path, Handler handler);
    // Requests to the path are recorded and held open without an answer until the server goes.
    void neverAnswer(const QString& path);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString& path) const;
    int heldCount() const { return static_cast<int>(m_held.size()); }

    // A loopback port with nothing listening on it (for refused connections).
    static quint16 unusedPort();

private:
    void answer(const QHttpServerRequest& request, QHttpServerResponder&& responder);

    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Handler> m_handlers;
    QSet<QString> m_silent;
    QList<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};

}  // namespace velmora::test
