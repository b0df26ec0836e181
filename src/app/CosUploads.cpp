/*
 * Keeps the object-storage credentials, and signs and sends uploads with them. initCOS registers
 * the storage configuration and swaps in a new CredentialFenceQueue whose delegate is this object;
 * signing requests go through the current queue, which calls fenceQueue back for a signer built
 * from the current model. uploadByFile puts the bytes into the bucket and posts the result as a
 * notification. A missing model or a failed upload starts refetchCredentials, which asks the
 * gateway, retries on failure, and on success posts initCOS for the delegate's observer to route
 * back here. m_mutex guards the model, queue, fetch flag and retry delay.
 */
#include "app/CosUploads.h"

#include "network/gateway/NetRequestClass.h"
#include "network/storage/ObjectKeyBuilder.h"
#include "network/storage/ObjectStorage.h"
#include "network/storage/StorageCredential.h"
#include "network/storage/StorageServiceConfiguration.h"
#include "runtime/Console.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

namespace velmora {

namespace {

const QString kCredentialsPath = QStringLiteral("examinee/api/cos/auth");

// Storage can be set up and requests signed only with every one of these.
bool usable(const CosModel& model)
{
    return !model.appId.isEmpty() && !model.region.isEmpty() && !model.bucket.isEmpty() && !model.secretID.isEmpty()
           && !model.secretKey.isEmpty() && !model.cosToken.isEmpty();
}

}  // namespace

CosUploads::CosUploads() = default;

CosUploads::~CosUploads()
{
    // Only a weak pointer is held by the retry's callback, so cancelling here also keeps it from
    // starting a fetch.
    m_retry.cancel();
    // Pending signatures must not reach a delegate that is gone.
    if (auto queue = credentialFenceQueue())
        queue->setDelegate(nullptr);
}

void CosUploads::initCOS(std::shared_ptr<CosModel> model)
{
    // A model missing any field leaves the current model and queue as they were.
    if (!model || !usable(*model)) {
        VLOG_WARN(QStringLiteral("initCOS without credentials, appId, region or bucket ignored"));
        return;
    }
    QString error;
    // The storage client keeps the first configuration of a run; later ones only bring credentials.
    if (const auto config = storage::StorageServiceConfiguration::make(model->appId, model->region, &error))
        storage::ObjectStorage::shared().registerDefault(*config, weak_from_this());
    else
        VLOG_ERROR(QStringLiteral("object storage not configured: %1").arg(error));
    // The new queue gets this object as its delegate before it becomes current; the old one is
    // detached outside the lock and no longer asks this object for signers.
    auto queue = storage::CredentialFenceQueue::create();
    queue->setDelegate(this);
    std::shared_ptr<storage::CredentialFenceQueue> previous;
    {
        std::lock_guard lock(m_mutex);
        m_cosModel = std::move(model);
        previous = std::exchange(m_queue, std::move(queue));
    }
    if (previous)
        previous->setDelegate(nullptr);
}

std::shared_ptr<CosModel> CosUploads::cosModel() const
{
    std::lock_guard lock(m_mutex);
    return m_cosModel;
}

std::shared_ptr<storage::CredentialFenceQueue> CosUploads::credentialFenceQueue() const
{
    std::lock_guard lock(m_mutex);
    return m_queue;
}

void CosUploads::uploadByFile(const QByteArray& bytes, const QVariantMap& userInfo)
{
    // cosType picks both the object key and the notification that reports the result.
    const QString cosType = userInfo.value(QStringLiteral("cosType")).toString();
    // One model for both the bucket and the key, whatever "initCOS" does meanwhile.
    const std::shared_ptr<CosModel> model = cosModel();
    // Without a model, the upload is reported as failed at once and a credential fetch starts; the
    // bytes are not kept for a later attempt.
    if (!model) {
        VLOG_WARN(QStringLiteral("upload of %1 before any storage credentials").arg(cosType));
        announce(cosType, std::nullopt, userInfo, bytes);
        refetchCredentials();
        return;
    }
    storage::PutObjectRequest request;
    request.bucket = model->bucket;
    request.key = storage::ObjectKeyBuilder::shared().keyFor(model->url, cosType);
    request.body = bytes;
    request.progress = [](qint64, qint64) {};
    const std::weak_ptr<CosUploads> weak = weak_from_this();
    // The closure holds copies and only a weak pointer, so the result is still announced after
    // this object is gone; only the refetch needs the object alive.
    request.finish = [weak, cosType, userInfo, bytes](std::optional<storage::PutObjectResult> result, const QString&) {
        announce(cosType, result ? std::optional<QVariant>(QVariant::fromValue(*result)) : std::nullopt, userInfo,
                 bytes);
        const auto self = weak.lock();
        if (!result && self)
            self->refetchCredentials();
        Console::line(QStringLiteral("上传结果"));
    };
    storage::ObjectStorage::shared().putObject(std::move(request));
}

void CosUploads::announce(const QString& cosType, const std::optional<QVariant>& result, QVariantMap userInfo,
                          const QByteArray& bytes)
{
    // With no result, the notification's object is an invalid QVariant.
    const QVariant object = result.value_or(QVariant());
    // Face results keep the caller's userInfo unchanged. Every other type also gets the uploaded
    // bytes under imgData, added to this by-value copy only.
    if (cosType == QLatin1String("face")) {
        // The request's user info goes back with the result: it names the photo the result is for.
        NotificationCenter::defaultCenter().post(QStringLiteral("faceCheck_validateResult"), object, userInfo);
        return;
    }
    userInfo.insert(QStringLiteral("imgData"), bytes);
    NotificationCenter::defaultCenter().post(QStringLiteral("imgupload_validateResult"), object, userInfo);
}

void CosUploads::refetchCredentials()
{
    {
        std::lock_guard lock(m_mutex);
        // One fetch chain at a time: m_fetching stays true through every retry and is cleared only
        // by a usable reply, so calls made during the wait return here.
        if (m_fetching)
            return;
        m_fetching = true;
    }
    fetchCredentials();
}

void CosUploads::fetchCredentials()
{
    const std::weak_ptr<CosUploads> weak = weak_from_this();
    // The timestamp is fetched first and goes into the request as the t parameter.
    UtilTools::getTimestamp([weak](const QString& t) {
        // Stops if this object was destroyed while the timestamp was being fetched.
        if (weak.expired())
            return;
        const auto failed = [weak] {
            if (const auto self = weak.lock())
                self->credentialsFailed();
        };
        // A reply the gateway drops (10408) ends the fetch too, or no fetch would ever start again.
        NetRequestClass::NetRequestGET(UtilTools::formatUrl(kCredentialsPath, {{QStringLiteral("t"), t}}),
                                       {.onReply =
                                            [weak](const QJsonValue& reply) {
                                                if (const auto self = weak.lock())
                                                    self->credentialsFetched(reply.toObject());
                                            },
                                        .onFailure = [failed](const NetError&) { failed(); },
                                        .onDropped = failed});
    });
}

void CosUploads::credentialsFetched(const QJsonObject& reply)
{
    // Any code other than 200 counts as a failure and schedules a retry.
    if (json::integerOr(reply, QStringLiteral("code")) != 200) {
        credentialsFailed();
        return;
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    auto model = CosModel::modelWithDict(data.toObject());
    // Data that is not an object, or a model missing any needed field, fails the same way as a
    // wrong code.
    if (!data.isObject() || !usable(*model)) {
        VLOG_WARN(QStringLiteral("storage credentials: code 200 without credentials, appId, region or bucket; "
                                 "taken as a failure"));
        credentialsFailed();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_fetching = false;
        // A success restarts the delay sequence, so the next failure waits the first delay again.
        m_retryDelay.reset();
    }
    // The model reaches initCOS through the notification, which the delegate's observer passes
    // back to this object.
    NotificationCenter::defaultCenter().post(QStringLiteral("initCOS"), QVariant::fromValue(model));
}

void CosUploads::credentialsFailed()
{
    Duration delay;
    {
        std::lock_guard lock(m_mutex);
        delay = m_retryDelay.next();
    }
    // The count is divided by 1000 for seconds: a count of 1500 is logged as 1.5 s.
    VLOG_INFO(QStringLiteral("storage credentials not received, asked again in %1 s").arg(delay.count() / 1000.0));
    const std::weak_ptr<CosUploads> weak = weak_from_this();
    // Assigning m_retry replaces the earlier handle; the destructor cancels whichever was stored
    // last.
    m_retry = Scheduler::shared().after(delay, nullptr, [weak] {
        if (const auto self = weak.lock())
            self->fetchCredentials();
    });
}

void CosUploads::signatureWithFields(const storage::SigV4Request& request, Completion completion)
{
    // Before any initCOS there is no queue, so the completion is called at once without a
    // signature.
    if (auto queue = credentialFenceQueue())
        queue->sign(request, std::move(completion));
    else
        completion(std::nullopt, QStringLiteral("no storage credentials"));
}

void CosUploads::fenceQueue(storage::CredentialFenceQueue&, Continuation continueWith)
{
    // The signer is built from the model current at the moment the queue asks, and continueWith is
    // called once on either path.
    const auto model = cosModel();
    if (!model) {
        continueWith(nullptr, QStringLiteral("no storage credentials"));
        return;
    }
    continueWith(std::make_shared<storage::SigV4Signer>(storage::StorageCredential::fromCosModel(*model)), {});
}

}  // namespace velmora
