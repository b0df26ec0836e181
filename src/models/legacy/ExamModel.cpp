/*
 * Reads an older exam reply into an ExamModel. The id, the four times and mockEnable go through
 * fields::decimalText, the advance and delay times through fields::integer, and the tip, link and
 * phone through fields::text.
 */
#include "models/legacy/ExamModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ExamModel> ExamModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamModel>();
    model->initWithDict(dict);
    return model;
}

void ExamModel::initWithDict(const QJsonObject& dict)
{
    exam_id = fields::decimalText(dict, u"id");
    exam_name = fields::text(dict, u"examName");
    start_time = fields::decimalText(dict, u"startTime");
    end_time = fields::decimalText(dict, u"endTime");
    mock_start_time = fields::decimalText(dict, u"mockStartTime");
    mock_end_time = fields::decimalText(dict, u"mockEndTime");
    advanceTime = fields::integer(dict, u"advanceTime");
    delayTime = fields::integer(dict, u"delayTime");
    // mockEnable is text here, while ExamInfoModel reads the same key as an integer, so the two
    // records need different comparisons.
    mockEnable = fields::decimalText(dict, u"mockEnable");
    faceIdentifyTip = fields::text(dict, u"faceIdentifyTip");
    serviceUrl = fields::text(dict, u"serviceUrl");
    // The field spelling constumerPhone matches its reply key; renaming the field must leave the
    // key unchanged.
    constumerPhone = fields::text(dict, u"constumerPhone");
}

}  // namespace velmora
