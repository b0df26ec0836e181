/*
 * Fills the shared messaging login from a reply object, copying each value by key. The reply key
 * userName lands in user_name, expire is read as an integer, and every other field is read as
 * text.
 */
#include "models/RTMModel.h"

#include "models/ModelFields.h"

namespace velmora {

// Always returns a record, never null, because initWithDict has no way to reject a dictionary.
std::shared_ptr<RTMModel> RTMModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<RTMModel>();
    model->initWithDict(dict);
    return model;
}

void RTMModel::initWithDict(const QJsonObject& dict)
{
    examGroup = fields::text(dict, u"examGroup");
    user_name = fields::text(dict, u"userName");
    wsToken = fields::text(dict, u"wsToken");
    expire = fields::integer(dict, u"expire");
    firstId = fields::text(dict, u"firstId");
    secondId = fields::text(dict, u"secondId");
    teamGroup = fields::text(dict, u"teamGroup");
}

}  // namespace velmora
