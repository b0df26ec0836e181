/*
 * Builds one login's exam description from a reply dictionary. It fills its own texts, then
 * rebuilds the settings object and the paper list from scratch, so calling initWithDict again
 * keeps nothing from before.
 */
#include "models/ExamBaseModel.h"

#include "models/ModelFields.h"

#include <QJsonArray>

namespace velmora {

std::shared_ptr<ExamBaseModel> ExamBaseModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamBaseModel>();
    model->initWithDict(dict);
    return model;
}

void ExamBaseModel::initWithDict(const QJsonObject& dict)
{
    commitment = fields::flag(dict, u"commitment");
    skip2View = fields::text(dict, u"skip2View");
    loginForceSecond = fields::text(dict, u"loginForceSecond");
    faceType = fields::text(dict, u"faceType");
    watermarkContent = fields::text(dict, u"watermarkContent");
    allowLate = fields::text(dict, u"allowLate");

    // Reset first, so a reply without an "exam" object leaves the pointer null rather than keeping
    // old settings.
    examInfoModel.reset();
    if (fields::hasObject(dict, u"exam"))
        examInfoModel = ExamBaseInfoModel::modelWithDict(dict.value(u"exam").toObject());

    // A missing or non-array "papers" converts to an empty array, so the list ends up empty.
    papersModel.clear();
    const QJsonArray papers = dict.value(u"papers").toArray();
    for (const QJsonValue& paper : papers) {
        // An element that is not an object is not a paper.
        if (paper.isObject())
            papersModel.append(ExamBasePapersModel::modelWithDict(paper.toObject()));
    }
}

}  // namespace velmora
