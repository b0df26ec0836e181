/*
 * Fills one paper from its dictionary. enabled and countdown are left untouched for the entry page
 * to fill.
 */
#include "models/ExamBasePapersModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ExamBasePapersModel> ExamBasePapersModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamBasePapersModel>();
    model->initWithDict(dict);
    return model;
}

void ExamBasePapersModel::initWithDict(const QJsonObject& dict)
{
    paperId = fields::decimalText(dict, u"paperId");
    title = fields::text(dict, u"title");
    // Through decimalText, a numeric type 1 and a string "1" both become "1", and a missing type
    // becomes "0" (formal).
    type = fields::decimalText(dict, u"type");
    desc = fields::text(dict, u"desc");
    notice = fields::text(dict, u"notice");
    // A string such as "1" reads by its leading integer, so it counts as submitted.
    isSub = fields::integer(dict, u"isSub");
}

}  // namespace velmora
