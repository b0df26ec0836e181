#pragma once

#include <QString>

namespace velmora {
struct CosModel;
}

namespace velmora::storage {

// Temporary credential of the object storage. Secret id, key and session token are secrets:
// never printed or logged.
struct StorageCredential {
    QString secretId;
    QString secretKey;
    QString sessionToken;
    qint64 startTime = 0;    // seconds since 1970
    qint64 expiredTime = 0;  // seconds since 1970

    bool isExpiredAt(qint64 nowSeconds) const { return nowSeconds >= expiredTime; }

    static StorageCredential fromCosModel(const CosModel& model);
};

}  // namespace velmora::storage
