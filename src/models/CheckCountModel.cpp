/*
 * Builds a monitor counter from a server dictionary. Only name is read; uid, count and isPop keep
 * their defaults.
 */
#include "models/CheckCountModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<CheckCountModel> CheckCountModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<CheckCountModel>();
    model->initWithDict(dict);
    return model;
}

void CheckCountModel::initWithDict(const QJsonObject& dict)
{
    name = fields::text(dict, u"name");
}

}  // namespace velmora
