/*
 * Reads the audio/video room credentials from a reply object, one key per field, with keys named
 * exactly as the fields. trtc_sdkappid and expire are read as integers and the other six as text.
 */
#include "models/TRTCModel.h"

#include "models/ModelFields.h"

namespace velmora {

// Never returns null: a dictionary without some keys still yields a record, holding whatever
// fields::text and fields::integer give for those keys.
std::shared_ptr<TRTCModel> TRTCModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<TRTCModel>();
    model->initWithDict(dict);
    return model;
}

void TRTCModel::initWithDict(const QJsonObject& dict)
{
    trtc_sign = fields::text(dict, u"trtc_sign");
    trtc_sdkappid = fields::integer(dict, u"trtc_sdkappid");
    user_id = fields::text(dict, u"user_id");
    channelId = fields::text(dict, u"channelId");
    secondId = fields::text(dict, u"secondId");
    roomId = fields::text(dict, u"roomId");
    watermark = fields::text(dict, u"watermark");
    expire = fields::integer(dict, u"expire");
}

}  // namespace velmora
