/*
 * Runs the storage check server as a child process. start() passes the credential in environment
 * variables, launches the script and reads the port from its first output line. stored() then asks
 * the running server for a path's bytes over HTTP, and the destructor stops the child.
 * diagnostics() appends standard error to what it read before.
 */
#include "common/S3CheckServer.h"
#include "TestPaths.h"

#include "common/WaitUntil.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QUrl>

namespace velmora::test {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kScript = QStringLiteral(VELMORA_SOURCE_DIR "/tests/storage_server/s3_check_server.py");
}  // namespace

S3CheckServer::S3CheckServer(Credential credential) : m_credential(std::move(credential)) {}

S3CheckServer::~S3CheckServer()
{
    // There is nothing to stop when the process never started or has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of standard input is the server's cue to stop; kill it if it does not.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool S3CheckServer::start(QString* error)
{
    if (!QFileInfo(kPython).isExecutable()) {
        *error = kPython + QStringLiteral(" is not available");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("S3CHECK_SECRET_ID"), m_credential.secretId);
    environment.insert(QStringLiteral("S3CHECK_SECRET_KEY"), m_credential.secretKey);
    environment.insert(QStringLiteral("S3CHECK_SESSION_TOKEN"), m_credential.sessionToken);
    m_process.setProcessEnvironment(environment);
    m_process.start(kPython, {kScript, QStringLiteral("--idle"), QStringLiteral("120")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("cannot start the storage server: ") + m_process.errorString();
        return false;
    }
    // The loop waits until a whole line is buffered, since output may arrive in pieces; each wait
    // is bounded at 10 s.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000)) {
            *error = QStringLiteral("the storage server printed no port: ") + diagnostics();
            return false;
        }
    }
    bool ok = false;
    // A line such as "41234\n" trims to 41234, while text that is not a number leaves ok false; a
    // port of 0 is refused as well.
    m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt(&ok));
    if (!ok || m_port == 0) {
        *error = QStringLiteral("the storage server printed no valid port");
        return false;
    }
    return true;
}

QString S3CheckServer::endpointTemplate() const
{
    return QStringLiteral("http://127.0.0.1:%1/{bucket}").arg(m_port);
}

std::optional<QByteArray> S3CheckServer::stored(const QByteArray& encodedPath) const
{
    QNetworkAccessManager network;
    // Asked for in the query, where no "." segment of the path is resolved on the way.
    QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
    // The encoded path is percent-encoded again as a query value, so "/b/a%20k" is sent as
    // "path=%2Fb%2Fa%2520k" and reaches the server unchanged.
    url.setQuery(QStringLiteral("path=") + QString::fromLatin1(encodedPath.toPercentEncoding()));
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    waitUntil([reply] { return reply->isFinished(); });
    std::optional<QByteArray> body;
    // A reply that is still unfinished at the 5 s deadline, or that ends in an error, leaves body
    // empty.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    // The abort ends a request that is still running before the reply is deleted.
    reply->abort();
    delete reply;
    return body;
}

QString S3CheckServer::diagnostics()
{
    m_stderr += QString::fromUtf8(m_process.readAllStandardError());
    return m_stderr;
}

}  // namespace velmora::test
