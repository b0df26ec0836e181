/*
 * Reads an older login reply, taking user_id through fields::decimalText and the phone, identity,
 * check flags and token as text.
 */
#include "models/legacy/LoginInfoModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<LoginInfoModel> LoginInfoModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<LoginInfoModel>();
    model->initWithDict(dict);
    return model;
}

void LoginInfoModel::initWithDict(const QJsonObject& dict)
{
    // Here the reply key is user_id itself, unlike the other records, which read a plain id.
    user_id = fields::decimalText(dict, u"user_id");
    phone = fields::text(dict, u"phone");
    identity_num = fields::text(dict, u"identity_num");
    sms_check = fields::text(dict, u"sms_check");
    logintoken = fields::text(dict, u"logintoken");
    face_check = fields::text(dict, u"face_check");
}

}  // namespace velmora
