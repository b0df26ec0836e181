#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

namespace velmora::test {

// The loopback object store of tests/storage_server: checks every PUT's signature with botocore
// for one credential and keeps what it accepts. Started with /usr/bin/python3 (where Debian's
// botocore lives); stopped when this object goes.
class S3CheckServer {
public:
    struct Credential {
        QString secretId;
        QString secretKey;
        QString sessionToken;
    };

    explicit S3CheckServer(Credential credential);
    ~S3CheckServer();

    S3CheckServer(const S3CheckServer&) = delete;
    S3CheckServer& operator=(const S3CheckServer&) = delete;

    // Starts the server and waits (bounded) for its port; the error says why it did not start.
    bool start(QString* error);
    quint16 port() const { return m_port; }
    // Path-style endpoint template of this server.
    QString endpointTemplate() const;
    // The bytes stored under the encoded path ("/bucket/key"; any encoding of the same key), or
    // none (bounded wait).
    std::optional<QByteArray> stored(const QByteArray& encodedPath) const;
    // What the server wrote on standard error (refusal reasons).
    QString diagnostics();

private:
    Credential m_credential;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_stderr;
};

}  // namespace velmora::test
