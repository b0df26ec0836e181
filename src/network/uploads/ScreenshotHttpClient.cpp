#include "network/uploads/ScreenshotHttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace velmora {

ScreenshotHttpClient::ScreenshotHttpClient() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

ScreenshotHttpClient::~ScreenshotHttpClient()
{
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_inFlight)) {
        if (!reply)
            continue;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        delete reply.data();
    }
}

void ScreenshotHttpClient::send(HttpMethod method, const QString& url, const Headers& headers,
                                const QByteArray& body, BodyCallback onBody, ErrorCallback onFailure)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(int(kTimeout.count()));
    QNetworkReply* const reply = method == HttpMethod::Post ? m_manager->post(request, body) : m_manager->get(request);
    m_inFlight.append(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, onBody = std::move(onBody), onFailure = std::move(onFailure)] {
                         m_inFlight.removeAll(reply);
                         reply->deleteLater();
                         const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
                             if (onFailure)
                                 onFailure(NetError{reply->error() == QNetworkReply::OperationCanceledError
                                                        ? NetError::kTimedOut
                                                        : -1,
                                                    status, reply->errorString()});
                             return;
                         }
                         if (onBody)
                             onBody(reply->readAll());
                     });
}

void ScreenshotHttpClient::cancelAll()
{
    const QList<QPointer<QNetworkReply>> inFlight = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply>& reply : inFlight) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

}  // namespace velmora
