#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QWebSocketServer>

class QWebSocket;

namespace velmora::standin {

class Recorder;
class SessionTokens;
class StandinLog;

// The messaging channel on ws://127.0.0.1:<port>/websocket. A connection becomes usable once its
// auth frame carries a channel token handed out by the gateway; it is answered with
// {"method":"auth","code":200} or, for an unknown token, {"method":"auth","code":402} (the client
// then renews its messaging login). Heartbeats need no answer. Every frame is recorded.
class MessagingServer : public QObject {
    Q_OBJECT
public:
    MessagingServer(const SessionTokens& tokens, const Recorder& recorder, const StandinLog& log,
                    QObject* parent = nullptr);
    ~MessagingServer() override;

    quint16 listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }

    // Sends the frame to every authenticated connection; answers how many got it.
    int sendToClients(const QJsonObject& frame);
    int authenticatedCount() const;

Q_SIGNALS:
    // Every text frame a client sent, decoded (non-objects are dropped).
    void frameReceived(const QJsonObject& frame);

private:
    void onNewConnection();
    void onText(QWebSocket* socket, const QString& text);

    const SessionTokens& m_tokens;
    const Recorder& m_recorder;
    const StandinLog& m_log;
    QWebSocketServer m_server;
    QHash<QWebSocket*, bool> m_authenticated;  // live connections; value: auth accepted
};

}  // namespace velmora::standin
