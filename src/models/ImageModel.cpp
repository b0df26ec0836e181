/*
 * The factory only builds an empty capture. initWithDict reads nothing, so the caller fills every
 * field.
 */
#include "models/ImageModel.h"

namespace velmora {

std::shared_ptr<ImageModel> ImageModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ImageModel>();
    model->initWithDict(dict);
    return model;
}

void ImageModel::initWithDict(const QJsonObject&)
{
}

}  // namespace velmora
