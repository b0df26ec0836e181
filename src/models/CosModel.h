#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// Temporary object-storage credentials. The secret id, key and session token are secrets: they
// are never printed or logged.
struct CosModel {
    QString appId;
    QString expiration;
    QString region;
    QString secretID;     // "credentials"."tmpSecretId"
    QString secretKey;    // "credentials"."tmpSecretKey"
    QString cosToken;     // "credentials"."sessionToken"
    QString bucket;
    QString url;          // first component of every object key
    qint64 startTime = 0;    // seconds since 1970
    qint64 expiredTime = 0;  // seconds since 1970

    static std::shared_ptr<CosModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
