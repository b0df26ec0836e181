#pragma once

#include "models/CosModel.h"
#include "network/storage/CredentialFenceQueue.h"
#include "network/storage/SignatureProvider.h"

#include <QByteArray>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace velmora {

// Face photos and proctoring captures to object storage with the temporary credentials handed out at
// the join: "initCOS" configures, "cos_uploadByFile" uploads one JPEG, and every finished upload is
// announced with the request's user info ("faceCheck_validateResult" for face photos,
// "imgupload_validateResult" with the bytes added for the rest).
// A failed upload fetches fresh credentials, which arrive as a new "initCOS".
// Lives in a shared_ptr: the storage client holds it weakly as its signature provider.
class CosUploads final : public storage::SignatureProvider,
                         public storage::CredentialFenceQueueDelegate,
                         public std::enable_shared_from_this<CosUploads> {
public:
    CosUploads() = default;
    ~CosUploads() override;
    CosUploads(const CosUploads&) = delete;
    CosUploads& operator=(const CosUploads&) = delete;

    void initCOS(std::shared_ptr<CosModel> model);
    // Any thread. Before any credentials the upload finishes at once without a result.
    void uploadByFile(const QByteArray& bytes, const QVariantMap& userInfo);
    void uploadByBase64(const QString&) {}

    std::shared_ptr<CosModel> cosModel() const;
    std::shared_ptr<storage::CredentialFenceQueue> credentialFenceQueue() const;

    void signatureWithFields(const storage::SigV4Request& request, Completion completion) override;
    void fenceQueue(storage::CredentialFenceQueue& queue, Continuation continueWith) override;

private:
    static void announce(const QString& cosType, const std::optional<QVariant>& result, QVariantMap userInfo,
                         const QByteArray& bytes);
    static void refetchCredentials();

    mutable std::mutex m_mutex;
    std::shared_ptr<CosModel> m_cosModel;
    std::shared_ptr<storage::CredentialFenceQueue> m_queue;
};

}  // namespace velmora
