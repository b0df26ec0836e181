#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace velmora::platform {

// One client per user: the first launch listens on a local socket; a later launch hands its URLs to
// it and exits. The socket is open to the same user only.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket name of the client.
    static QString defaultServerName();

    // Sends the URLs to a running instance; true when one took them.
    bool sendToRunning(const QStringList& urls, int timeoutMs = 2000) const;
    // Starts listening as the running instance; false when that is not possible.
    bool listen();
    // Stops listening, so a new instance started now becomes the running one.
    void close();

Q_SIGNALS:
    void urlsReceived(const QStringList& urls);

private:
    void acceptConnection();

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

}  // namespace velmora::platform
