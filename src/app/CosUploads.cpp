#include "app/CosUploads.h"

#include "network/gateway/NetRequestClass.h"
#include "network/storage/ObjectKeyBuilder.h"
#include "network/storage/ObjectStorage.h"
#include "network/storage/StorageCredential.h"
#include "network/storage/StorageServiceConfiguration.h"
#include "runtime/Console.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

namespace velmora {

CosUploads::~CosUploads()
{
    // Pending signatures must not reach a delegate that is gone.
    if (auto queue = credentialFenceQueue())
        queue->setDelegate(nullptr);
}

void CosUploads::initCOS(std::shared_ptr<CosModel> model)
{
    if (!model) {
        VLOG_WARN(QStringLiteral("initCOS without credentials ignored"));
        return;
    }
    QString error;
    // The storage client keeps the first configuration of a run; later ones only bring credentials.
    if (const auto config = storage::StorageServiceConfiguration::make(model->appId, model->region, &error))
        storage::ObjectStorage::shared().registerDefault(*config, weak_from_this());
    else
        VLOG_ERROR(QStringLiteral("object storage not configured: %1").arg(error));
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
    const QString cosType = userInfo.value(QStringLiteral("cosType")).toString();
    // One model for both the bucket and the key, whatever "initCOS" does meanwhile.
    const std::shared_ptr<CosModel> model = cosModel();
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
    request.finish = [cosType, userInfo, bytes](std::optional<storage::PutObjectResult> result, const QString&) {
        announce(cosType, result ? std::optional<QVariant>(QVariant::fromValue(*result)) : std::nullopt, userInfo,
                 bytes);
        if (!result)
            refetchCredentials();
        Console::line(QStringLiteral("上传结果"));
    };
    storage::ObjectStorage::shared().putObject(std::move(request));
}

void CosUploads::announce(const QString& cosType, const std::optional<QVariant>& result, QVariantMap userInfo,
                          const QByteArray& bytes)
{
    const QVariant object = result.value_or(QVariant());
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
    UtilTools::getTimestamp([](const QString& t) {
        NetRequestClass::NetRequestGET(
            UtilTools::formatUrl(QStringLiteral("examinee/api/cos/auth"), {{QStringLiteral("t"), t}}), {},
            [](const QJsonValue& reply) {
                const QJsonObject object = reply.toObject();
                if (json::integerOr(object, QStringLiteral("code")) != 200)
                    return;
                // A success without a data object carries no credentials: nothing further, as for a refusal.
                if (!object.value(QStringLiteral("data")).isObject()) {
                    VLOG_WARN(QStringLiteral("storage credentials: code 200 without a data object; taken as a failure"));
                    return;
                }
                auto model = CosModel::modelWithDict(object.value(QStringLiteral("data")).toObject());
                NotificationCenter::defaultCenter().post(QStringLiteral("initCOS"), QVariant::fromValue(model));
            },
            [](const NetError&) {}, [](const NetError&) {});
    });
}

void CosUploads::signatureWithFields(const storage::SigV4Request& request, Completion completion)
{
    if (auto queue = credentialFenceQueue())
        queue->sign(request, std::move(completion));
    else
        completion(std::nullopt, QStringLiteral("no storage credentials"));
}

void CosUploads::fenceQueue(storage::CredentialFenceQueue&, Continuation continueWith)
{
    const auto model = cosModel();
    if (!model) {
        continueWith(nullptr, QStringLiteral("no storage credentials"));
        return;
    }
    continueWith(std::make_shared<storage::SigV4Signer>(storage::StorageCredential::fromCosModel(*model)), {});
}

}  // namespace velmora
