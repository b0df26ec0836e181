#pragma once

#include "platform/singleinstance/RunningInstance.h"

class QLocalServer;
class QLocalSocket;

namespace velmora::platform {

// One client per user: the first launch listens on a local socket; a later launch hands its URLs to
// it and exits. The socket is open to the same user only. A hand-off is the URLs, one a line, ended
// by a NUL byte (which no argument can hold); the running client answers "ok" or "refused".
class SingleInstance final : public RunningInstance {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket name of the client.
    static QString defaultServerName();

    HandOff sendToRunning(const QStringList& urls, int timeoutMs = 2000) const override;
    bool listen() override;
    void close() override;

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
