/*
 * Sends each gateway request on the shared QNetworkAccessManager and turns its end into one of two
 * callbacks: the raw body on a 2xx or status-less success, or a NetError otherwise. Each reply has
 * its own idle timer, restarted on every upload or download progress, which aborts the reply and
 * marks it timed out. Replies stay in m_inFlight from send until they finish, so cancelAll and the
 * destructor can abort whatever is still running.
 */
#include "network/gateway/QtGatewayBackend.h"

#include "network/gateway/NetRequestClass.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace velmora {

namespace {

// Failure codes in the family callers know from the time-out code.
constexpr int kUnknown = -1;
// These share the numbering family of NetError::kTimedOut; codeFor picks one per Qt error.
constexpr int kUnsupportedUrl = -1002;
constexpr int kCannotFindHost = -1003;
constexpr int kCannotConnectToHost = -1004;
constexpr int kConnectionLost = -1005;
constexpr int kNotConnected = -1009;
constexpr int kBadServerResponse = -1011;
constexpr int kSecureConnectionFailed = -1200;

// Maps only transport errors, since errorOf handles HTTP error statuses first. Any Qt error not
// listed, content and proxy errors included, becomes kUnknown.
int codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return NetError::kTimedOut;
    case QNetworkReply::OperationCanceledError:
        return NetError::kCancelled;
    case QNetworkReply::ConnectionRefusedError:
        return kCannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return kCannotFindHost;
    case QNetworkReply::RemoteHostClosedError:
        return kConnectionLost;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return kNotConnected;
    case QNetworkReply::SslHandshakeFailedError:
        return kSecureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return kUnsupportedUrl;
    default:
        return kUnknown;
    }
}

bool isSuccessStatus(int status)
{
    // No status at all only happens for non-HTTP schemes, which carry no error status either.
    return status == 0 || (status >= 200 && status < 300);
}

// Precedence is time-out, then a non-2xx status, then the Qt error; the time-out goes first
// because the timer's abort also leaves a cancellation error. Example: a 404 with reason "Not
// Found" gives kBadServerResponse and "Request failed: HTTP 404 Not Found". With an empty reason,
// trimmed() removes the trailing space.
NetError errorOf(const QNetworkReply& reply, bool timedOut)
{
    NetError error;
    error.httpStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        error.code = NetError::kTimedOut;
        error.message = QStringLiteral("The request timed out.");
    } else if (!isSuccessStatus(error.httpStatus)) {
        error.code = kBadServerResponse;
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        error.message = QStringLiteral("Request failed: HTTP %1 %2").arg(error.httpStatus).arg(reason).trimmed();
    } else {
        error.code = codeFor(reply.error());
        error.message = reply.errorString();
    }
    return error;
}

}  // namespace

void QtGatewayBackend::send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
                            BodyCallback onBody, ErrorCallback onFailure)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());

    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkAccessManager* const manager = NetRequestClass::manager();
    QNetworkReply* const reply = method == HttpMethod::Post ? manager->post(request, body) : manager->get(request);
    // QPointer entries turn null if a reply is deleted before cancelAll or the destructor walks
    // the list.
    m_inFlight.append(reply);

    // Our own idle timer rather than the request's transfer time-out: Qt reports that one as a plain
    // cancellation, and callers must tell a time-out from every other failure.
    auto* const idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(NetRequestClass::timeout());
    // Shared by the timer lambda and the finished lambda; the flag is the only way to tell the
    // timer's abort from any other.
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(idle, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Each progress signal restarts the single-shot timer, so the limit is on silence, not total
    // time. With the 10 s default, a download that reports progress every 5 s never times out.
    const auto restart = [idle] { idle->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, restart);
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, restart);

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, idle, timedOut, onBody = std::move(onBody), onFailure = std::move(onFailure)] {
                         // The timer is stopped first so it cannot fire into a finished reply.
                         // deleteLater defers the deletion, so reading the reply below still
                         // works.
                         idle->stop();
                         m_inFlight.removeAll(reply);
                         reply->deleteLater();
                         const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         // A status outside 2xx fails even when Qt reports no error.
                         if (*timedOut || reply->error() != QNetworkReply::NoError || !isSuccessStatus(status)) {
                             if (onFailure)
                                 onFailure(errorOf(*reply, *timedOut));
                             return;
                         }
                         if (onBody)
                             onBody(reply->readAll());
                     });
    idle->start();
}

QtGatewayBackend::~QtGatewayBackend()
{
    // finished is disconnected before abort, so the lambdas, which capture this, never run against
    // a destroyed backend.
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_inFlight)) {
        if (!reply)
            continue;
        QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

// After the exchange m_inFlight is empty, so the finished lambda's removeAll does nothing. Each
// running reply reports kCancelled through onFailure because its timed-out flag is still false;
// replies that already finished are skipped by isRunning.
void QtGatewayBackend::cancelAll()
{
    // Aborting finishes the reply synchronously, which edits the list: work on a copy.
    const QList<QPointer<QNetworkReply>> inFlight = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply>& reply : inFlight) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

}  // namespace velmora
