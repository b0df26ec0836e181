#pragma once

#include "network/storage/StorageServiceConfiguration.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::storage {

class SignatureProvider;

// A stored object; consumers read `key`.
struct PutObjectResult {
    QString bucket;
    QString key;
    QByteArray eTag;
    QUrl location;
};

struct PutObjectRequest {
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    using Finish = std::function<void(std::optional<PutObjectResult> result, const QString& error)>;

    QString bucket;
    QString key;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("image/jpeg");
    Progress progress;  // on the main thread
    Finish finish;      // exactly once, on a background thread
};

// The object-storage client as the application uses it.
class ObjectStorage {
public:
    virtual ~ObjectStorage() = default;

    // Registers the service configuration and its signature provider. The provider is not kept alive:
    // once it is gone, uploads end without a result. The first registration of a run stays in force:
    // later ones change nothing and answer false.
    virtual bool registerDefault(const StorageServiceConfiguration& configuration,
                                 std::weak_ptr<SignatureProvider> provider) = 0;
    virtual std::optional<StorageServiceConfiguration> configuration() const = 0;

    // Starts one single-object upload from any thread and returns at once.
    virtual void putObject(PutObjectRequest request) = 0;

    // The process-wide storage client (from any thread; it works on the main thread).
    static ObjectStorage& shared();
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(ObjectStorage* storage);
};

}  // namespace velmora::storage

// Upload results travel as notification objects.
Q_DECLARE_METATYPE(velmora::storage::PutObjectResult)
