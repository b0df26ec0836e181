#pragma once

#include "platform/singleinstance/RunningInstance.h"

class QLocalServer;

namespace velmora::platform {

// One client per user: the first launch listens on a local socket; a later launch hands its URLs to
// it and exits. The socket is open to the same user only.
class SingleInstance final : public RunningInstance {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket name of the client.
    static QString defaultServerName();

    bool sendToRunning(const QStringList& urls, int timeoutMs = 2000) const override;
    bool listen() override;
    void close() override;

private:
    void acceptConnection();

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

}  // namespace velmora::platform
