#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velmora::platform {

// One client per user: the first launch listens on a local socket; a later launch hands its URLs to
// it and exits. The socket is open to the same user only. A hand-off is the URLs, one a line, ended
// by a NUL byte (which no argument can hold); the running client answers "ok" or "refused".
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class HandOff {
        NoRunningClient,  // nothing of ours listens: this launch is the client
        Taken,
        Refused,     // the running client refused the URLs (too large) or dropped them unanswered
        Unanswered,  // the running client took the connection but did not answer in time
    };
    // The largest hand-off the running client takes.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket name of the client.
    static QString defaultServerName();

    // Sends the URLs to a running instance and waits for its answer.
    HandOff sendToRunning(const QStringList& urls, int timeoutMs = 2000) const;
    // What a failed hand-off tells the examinee.
    static QString describe(HandOff result);
    // Starts listening as the running instance; false when that is not possible.
    bool listen();
    // Stops listening, so a new instance started now becomes the running one.
    void close();

Q_SIGNALS:
    void urlsReceived(const QStringList& urls);

private:
    // One incoming hand-off.
    struct Reception {
        QByteArray buffer;
        bool refused = false;
        bool done = false;
    };
    void acceptConnection();
    void receive(QLocalSocket& socket, Reception& handOff, bool closed);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

}  // namespace velmora::platform
