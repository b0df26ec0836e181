/*
 * Reads one face check result; a missing or null status or count reads as 0.
 */
#include "models/FaceModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<FaceModel> FaceModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<FaceModel>();
    model->initWithDict(dict);
    return model;
}

void FaceModel::initWithDict(const QJsonObject& dict)
{
    faceFailedProcess = fields::text(dict, u"faceFailedProcess");
    count = fields::integer(dict, u"count");
    status = fields::integer(dict, u"status");
}

}  // namespace velmora
