#include "network/storage/StorageCredential.h"

#include "models/CosModel.h"

namespace velmora::storage {

StorageCredential StorageCredential::fromCosModel(const CosModel& model)
{
    StorageCredential credential;
    credential.secretId = model.secretID;
    credential.secretKey = model.secretKey;
    credential.sessionToken = model.cosToken;
    credential.startTime = model.startTime;
    credential.expiredTime = model.expiredTime;
    return credential;
}

}  // namespace velmora::storage
