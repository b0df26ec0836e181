/*
 * Uploads one object per request with a signed PUT. putObject hashes the body on the caller's
 * thread and moves the work to the main thread. startOnOwnThread resolves the URL from the
 * registered configuration, and signAndSend gets a signature for the calibrated time from the
 * weakly held provider. send then issues the request back on the main thread. Every reply's Date
 * header adjusts the shared clock offset, a 403 after a correction is signed and sent once more,
 * and finish hands each outcome to a background thread.
 */
#include "network/storage/S3ObjectStorage.h"

#include "network/storage/SignatureProvider.h"
#include "platform/clock/SystemClock.h"
#include "runtime/Executor.h"
#include "support/logging/Log.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdlib>

namespace velmora::storage {

S3ObjectStorage::S3ObjectStorage(QObject* parent, const platform::SystemClock* clock)
    : QObject(parent), m_clock(clock), m_network(this)
{
}

bool S3ObjectStorage::registerDefault(const StorageServiceConfiguration& configuration,
                                      std::weak_ptr<SignatureProvider> provider)
{
    std::lock_guard lock(m_mutex);
    if (m_configuration)
        return false;
    m_configuration = configuration;
    m_provider = std::move(provider);
    VLOG_INFO(QStringLiteral("object storage configured: region %1").arg(configuration.region));
    return true;
}

std::optional<StorageServiceConfiguration> S3ObjectStorage::configuration() const
{
    std::lock_guard lock(m_mutex);
    return m_configuration;
}

qint64 S3ObjectStorage::calibratedNowMillis() const
{
    return (m_clock ? *m_clock : platform::SystemClock::shared()).wallMillis() + m_clockOffsetMs.load();
}

bool S3ObjectStorage::calibrate(const QByteArray& dateHeader)
{
    // HTTP dates end in "GMT", which Qt's RFC 2822 reader does not take as a zone.
    QString text = QString::fromLatin1(dateHeader).trimmed();
    // chopped(3) drops "GMT" but keeps the space, so "... 12:00:00 GMT" becomes "... 12:00:00
    // +0000".
    if (text.endsWith(QLatin1String(" GMT")))
        text = text.chopped(3) + QLatin1String("+0000");
    const QDateTime serverTime = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!serverTime.isValid())
        return false;
    // Skew is measured against the already corrected time, so the offset accumulates. A service
    // 120000 ms ahead gives a skew of 120000 and returns true. A skew of 30000 ms leaves the
    // offset unchanged and returns false.
    const qint64 skew = serverTime.toMSecsSinceEpoch() - calibratedNowMillis();
    if (std::llabs(skew) <= kClockToleranceMs)
        return false;
    m_clockOffsetMs += skew;
    VLOG_WARN(QStringLiteral("local clock differs from the storage service by %1 s; signing with its time")
                  .arg(skew / 1000));
    return true;
}

void S3ObjectStorage::putObject(PutObjectRequest request)
{
    auto upload = std::make_shared<Upload>();
    // The body is hashed before the request is moved into the upload, since afterwards
    // request.body can no longer be used.
    upload->payloadHash = SigV4Signer::sha256Hex(request.body);
    upload->request = std::move(request);
    // Configuration lookup and networking happen on the main thread; putObject returns without
    // waiting.
    Executor::shared().main(this, [this, upload] { startOnOwnThread(upload); });
}

void S3ObjectStorage::startOnOwnThread(std::shared_ptr<Upload> upload)
{
    const std::optional<StorageServiceConfiguration> configuration = this->configuration();
    if (!configuration) {
        finish(upload, std::nullopt, QStringLiteral("object storage is not configured"));
        return;
    }
    QString error;
    // objectUrl writes its own error text, which ends the upload as given.
    const std::optional<QUrl> url = configuration->objectUrl(upload->request.bucket, upload->request.key, &error);
    if (!url) {
        finish(upload, std::nullopt, error);
        return;
    }
    upload->url = *url;
    upload->region = configuration->region;
    signAndSend(std::move(upload));
}

void S3ObjectStorage::signAndSend(std::shared_ptr<Upload> upload)
{
    // Held for the call only: the provider may go at any time after.
    std::shared_ptr<SignatureProvider> provider;
    {
        std::lock_guard lock(m_mutex);
        // Locked under the mutex because registerDefault writes m_provider under it.
        provider = m_provider.lock();
    }
    if (!provider) {
        finish(upload, std::nullopt, QStringLiteral("object storage has no signature provider"));
        return;
    }

    SigV4Request toSign;
    toSign.method = QByteArrayLiteral("PUT");
    toSign.url = upload->url;
    toSign.headers = {{QByteArrayLiteral("Content-Type"), upload->request.contentType}};
    toSign.payloadHash = upload->payloadHash;
    toSign.region = upload->region;
    // The signing time includes the clock offset, so a retry after calibration signs with the
    // corrected time.
    toSign.signingTime = QDateTime::fromMSecsSinceEpoch(calibratedNowMillis(), Qt::UTC);

    const QPointer<S3ObjectStorage> self(this);
    provider->signatureWithFields(toSign, [self, upload](std::optional<SigV4Signature> signature,
                                                         const QString& signError) {
        // A failed signature ends the upload before the object's lifetime is checked.
        if (!signature) {
            finish(upload, std::nullopt, QStringLiteral("signing failed: %1").arg(signError));
            return;
        }
        if (!self) {
            finish(upload, std::nullopt, QStringLiteral("object storage is gone"));
            return;
        }
        // The provider may answer on any thread; the network manager lives on ours.
        Executor::shared().main(self, [self, upload, signature = std::move(*signature)] {
            if (self)
                self->send(upload, signature);
        });
    });
}

void S3ObjectStorage::send(std::shared_ptr<Upload> upload, const SigV4Signature& signature)
{
    QNetworkRequest request(upload->url);
    // Content-Type is set here because it was among the signed headers; the signature's own
    // headers follow.
    request.setRawHeader(QByteArrayLiteral("Content-Type"), upload->request.contentType);
    for (const auto& [name, value] : signature.headers())
        request.setRawHeader(name, value);
    // A redirect would carry the signed headers elsewhere; treat it as a failure instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);

    QNetworkReply* reply = m_network.put(request, upload->request.body);
    // Progress is connected only when a callback exists, and it runs on this object's thread.
    if (upload->request.progress) {
        connect(reply, &QNetworkReply::uploadProgress, this,
                [upload](qint64 sent, qint64 total) { upload->request.progress(sent, total); });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, upload] {
        // deleteLater leaves the reply readable for the rest of this handler.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Every reply, success or failure, updates the clock offset before the outcome is judged.
        const bool clockWasOff = calibrate(reply->rawHeader("Date"));
        const QString& key = upload->request.key;
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            VLOG_INFO(QStringLiteral("object stored: %1 (HTTP %2)").arg(key).arg(status));
            finish(upload, PutObjectResult{upload->request.bucket, key, reply->rawHeader("ETag"), upload->url}, QString());
            return;
        }
        // resignedForClock limits this to one extra attempt, so a second 403 ends as a failure.
        if (status == 403 && clockWasOff && !upload->resignedForClock) {
            upload->resignedForClock = true;
            signAndSend(upload);
            return;
        }
        // The reply body is not logged: error bodies may echo the string that was signed.
        const QString error = status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
        VLOG_WARN(QStringLiteral("object upload failed: %1: %2").arg(key, error));
        finish(upload, std::nullopt, QStringLiteral("upload of %1 failed: %2").arg(key, error));
    });
}

void S3ObjectStorage::finish(const std::shared_ptr<Upload>& upload, std::optional<PutObjectResult> result,
                             const QString& error)
{
    // Without a finish callback, the outcome is dropped.
    if (!upload->request.finish)
        return;
    // The result and error are captured by value, and the upload is kept alive until the callback
    // has run.
    Executor::shared().background([upload, result = std::move(result), error] { upload->request.finish(result, error); });
}

}  // namespace velmora::storage
