#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace velmora::standin {

class MessagingServer;
class StandinLog;

// The local control socket through which `velmora-standin --send-command` reaches a running
// stand-in. It lives in the user's runtime folder and only the same user may connect. Protocol:
// the sender writes one JSON object and a newline (the command, see buildCommandFrame); the
// stand-in answers one line {"ok":true,"delivered":n,"requestId":...} or {"ok":false,"error":...}.
class ControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxCommandBytes = 64 * 1024;

    ControlServer(QString socketPath, MessagingServer& messaging, QString invigilatorId, const StandinLog& log,
                  QObject* parent = nullptr);

    // The socket of the stand-in whose gateway listens on `httpPort`.
    static QString socketPathFor(quint16 httpPort);

    bool listen(QString* error);
    QString socketPath() const { return m_socketPath; }

private:
    void onNewConnection();
    QByteArray handle(const QByteArray& line);

    QString m_socketPath;
    MessagingServer& m_messaging;
    QString m_invigilatorId;
    const StandinLog& m_log;
    QLocalServer m_server;
};

}  // namespace velmora::standin
