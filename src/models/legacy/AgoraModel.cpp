/*
 * Reads the older room credentials from a reply object. The app id and both user ids go through
 * fields::decimalText, and the tokens, channel ids and examiner id are read as text.
 */
#include "models/legacy/AgoraModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<AgoraModel> AgoraModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<AgoraModel>();
    model->initWithDict(dict);
    return model;
}

void AgoraModel::initWithDict(const QJsonObject& dict)
{
    // The reply keys differ from the field names: appid fills app_id and invigilateUid fills
    // invigilate_uid.
    app_id = fields::decimalText(dict, u"appid");
    uid = fields::decimalText(dict, u"uid");
    invigilate_uid = fields::decimalText(dict, u"invigilateUid");
    rtm_token = fields::text(dict, u"rtmToken");
    rtc_token = fields::text(dict, u"rtcToken");
    rtm_channel_id = fields::text(dict, u"rtmChannelId");
    rtc_channel_id = fields::text(dict, u"rtcChannelId");
    examinerUid = fields::text(dict, u"examinerUid");
}

}  // namespace velmora
