#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace velmora::tools {

// A Janus gateway of our own for tests, the stand-in and the benchmark: configuration written
// into a private folder (WebSocket transport, video room with text ids, HMAC token
// authentication, ICE on one address), the process stopped with this object. It never touches the
// system's Janus service or its configuration.
class LocalJanus {
public:
    struct Options {
        QString address = QStringLiteral("127.0.0.2");  // where it listens and gathers candidates
        quint16 port = 8188;
        QStringList rooms;  // video rooms made at start (text ids)
        QString tokenSecret;  // empty: a random one
        quint16 adminPort = 0;  // the Admin API over WebSocket on this port, with a random secret; 0: none
    };

    explicit LocalJanus(Options options);
    ~LocalJanus();
    LocalJanus(const LocalJanus&) = delete;
    LocalJanus& operator=(const LocalJanus&) = delete;

    // Writes the configuration and starts the gateway; true once its WebSocket port answers.
    bool start(int timeoutMs = 20000);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    QUrl url() const;
    // A token for the video room valid until the given time (seconds since the epoch).
    QString token(qint64 expiresAt) const;
    static QString hmacToken(const QString& secret, qint64 expiresAt);
    // The Admin API (subprotocol "janus-admin-protocol") and the secret its requests carry; an
    // empty address without adminPort.
    QUrl adminUrl() const;
    QString adminSecret() const { return m_adminSecret; }
    // What the gateway printed (for diagnostics; holds no token).
    QString output() const { return m_output; }
    QString configFolder() const { return m_dir.path(); }

private:
    bool writeConfig() const;

    Options m_options;
    QString m_adminSecret;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

}  // namespace velmora::tools
