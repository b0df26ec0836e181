/*
 * Reads an older examinee reply, taking the id through fields::decimalText, currentStatusCode as
 * an integer and the personal fields as text.
 */
#include "models/legacy/ExamineeModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ExamineeModel> ExamineeModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamineeModel>();
    model->initWithDict(dict);
    return model;
}

void ExamineeModel::initWithDict(const QJsonObject& dict)
{
    // The reply key id fills user_id.
    user_id = fields::decimalText(dict, u"id");
    name = fields::text(dict, u"name");
    idcard = fields::text(dict, u"idCard");
    recruit_emp = fields::text(dict, u"recruitEmp");
    position = fields::text(dict, u"position");
    mobilephone = fields::text(dict, u"mobilephone");
    photo = fields::text(dict, u"photo");
    Admission_number = fields::text(dict, u"Admission_number");
    // limitTimes is not read here and keeps its default of 0.
    currentStatusCode = fields::integer(dict, u"currentStatusCode");
}

}  // namespace velmora
