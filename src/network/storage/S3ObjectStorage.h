#pragma once

#include "network/storage/ObjectStorage.h"
#include "network/storage/SigV4Signer.h"

#include <QNetworkAccessManager>
#include <QObject>

#include <atomic>
#include <mutex>

namespace velmora::platform {
class SystemClock;
}

namespace velmora::storage {

// S3-compatible single PUT uploads signed with Signature Version 4, on QNetworkAccessManager.
// Network work happens on the thread the object lives on (the main thread); finish callbacks run
// on a background thread.
//
// Requests are signed as of the local clock corrected by the service's own time (its replies' Date
// header), so a wrong local clock does not decide the outcome: an upload refused while the clock
// was off by more than the tolerance is signed again once with the corrected time.
class S3ObjectStorage final : public QObject, public ObjectStorage {
public:
    // A null clock means the process-wide clock at the time of each use.
    explicit S3ObjectStorage(QObject* parent = nullptr, const platform::SystemClock* clock = nullptr);

    bool registerDefault(const StorageServiceConfiguration& configuration,
                         std::weak_ptr<SignatureProvider> provider) override;
    std::optional<StorageServiceConfiguration> configuration() const override;
    void putObject(PutObjectRequest request) override;

    // Time after which a stalled transfer is given up.
    static constexpr int kTransferTimeoutMs = 60000;
    // Larger differences from the service's time are corrected.
    static constexpr qint64 kClockToleranceMs = 60000;

private:
    struct Upload {
        PutObjectRequest request;
        QByteArray payloadHash;
        QUrl url;
        QString region;
        bool resignedForClock = false;
    };

    qint64 calibratedNowMillis() const;
    // Takes the service's time from a reply; answers whether the clock was off and is corrected now.
    bool calibrate(const QByteArray& dateHeader);
    void startOnOwnThread(std::shared_ptr<Upload> upload);
    void signAndSend(std::shared_ptr<Upload> upload);
    void send(std::shared_ptr<Upload> upload, const SigV4Signature& signature);
    static void finish(const std::shared_ptr<Upload>& upload, std::optional<PutObjectResult> result,
                       const QString& error);

    const platform::SystemClock* m_clock;
    std::atomic<qint64> m_clockOffsetMs{0};
    QNetworkAccessManager m_network;
    mutable std::mutex m_mutex;
    std::optional<StorageServiceConfiguration> m_configuration;
    std::weak_ptr<SignatureProvider> m_provider;
};

}  // namespace velmora::storage
