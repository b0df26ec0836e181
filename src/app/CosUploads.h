#pragma once

#include "models/CosModel.h"
#include "network/storage/CredentialFenceQueue.h"
#include "network/storage/SignatureProvider.h"
#include "runtime/RetryDelay.h"
#include "runtime/Task.h"

#include <QByteArray>
#include <QJsonObject>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace velmora {

// Face photos and proctoring captures to object storage with the temporary credentials handed out at
// the join: "initCOS" configures, "cos_uploadByFile" uploads one JPEG, and every finished upload is
// announced with the request's user info ("faceCheck_validateResult" for face photos,
// "imgupload_validateResult" with the bytes added for the rest).
// A failed upload fetches fresh credentials, which arrive as a new "initCOS"; so does a request for
// them ("cos_requestCredentials", the face page's). Credentials without their keys, appId, region
// or bucket set nothing up; their fetch is retried with growing delays, one fetch at a time.
// Lives in a shared_ptr: the storage client holds it weakly as its signature provider.
class CosUploads final : public storage::SignatureProvider,
                         public storage::CredentialFenceQueueDelegate,
                         public std::enable_shared_from_this<CosUploads> {
public:
    CosUploads();
    ~CosUploads() override;
    CosUploads(const CosUploads&) = delete;
    CosUploads& operator=(const CosUploads&) = delete;

    void initCOS(std::shared_ptr<CosModel> model);
    // Any thread. Before any credentials the upload finishes at once without a result.
    void uploadByFile(const QByteArray& bytes, const QVariantMap& userInfo);
    void uploadByBase64(const QString&) {}

    // Fetches fresh credentials unless a fetch or its retry is under way; they come as a new
    // "initCOS". Any thread.
    void refetchCredentials();

    std::shared_ptr<CosModel> cosModel() const;
    std::shared_ptr<storage::CredentialFenceQueue> credentialFenceQueue() const;

    void signatureWithFields(const storage::SigV4Request& request, Completion completion) override;
    void fenceQueue(storage::CredentialFenceQueue& queue, Continuation continueWith) override;

private:
    static void announce(const QString& cosType, const std::optional<QVariant>& result, QVariantMap userInfo,
                         const QByteArray& bytes);
    void fetchCredentials();
    // Main thread, from the reply.
    void credentialsFetched(const QJsonObject& reply);
    void credentialsFailed();

    mutable std::mutex m_mutex;
    std::shared_ptr<CosModel> m_cosModel;
    std::shared_ptr<storage::CredentialFenceQueue> m_queue;
    bool m_fetching = false;
    RetryDelay m_retryDelay;  // under the mutex
    TaskHandle m_retry;
};

}  // namespace velmora
