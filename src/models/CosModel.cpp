/*
 * Fills temporary storage credentials from a reply. The secret id, key and session token come from
 * the nested "credentials" object, and the other fields from the top level.
 */
#include "models/CosModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<CosModel> CosModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<CosModel>();
    model->initWithDict(dict);
    return model;
}

void CosModel::initWithDict(const QJsonObject& dict)
{
    appId = fields::text(dict, u"appId");
    expiration = fields::text(dict, u"expiration");
    region = fields::text(dict, u"region");
    // A missing or non-object "credentials" gives an empty object, so the three credential fields
    // become empty text.
    const QJsonObject credentials = dict.value(u"credentials").toObject();
    secretID = fields::text(credentials, u"tmpSecretId");
    secretKey = fields::text(credentials, u"tmpSecretKey");
    cosToken = fields::text(credentials, u"sessionToken");
    bucket = fields::text(dict, u"bucket");
    url = fields::text(dict, u"url");
    // Times go through fields::integer, so a missing key reads as 0.
    startTime = fields::integer(dict, u"startTime");
    expiredTime = fields::integer(dict, u"expiredTime");
}

}  // namespace velmora
