/*
 * Copies an older exam-settings reply into an ExamInfoModel. The id and the four start and end
 * times go through fields::decimalText into strings, the durations, flags and limits through
 * fields::integer, and the descriptive and link fields through fields::text.
 */
#include "models/legacy/ExamInfoModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ExamInfoModel> ExamInfoModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamInfoModel>();
    model->initWithDict(dict);
    return model;
}

void ExamInfoModel::initWithDict(const QJsonObject& dict)
{
    // The reply key is the plain id, which lands in exam_id.
    exam_id = fields::decimalText(dict, u"id");
    exam_name = fields::text(dict, u"examName");
    // The times stay text here, not dates or integers, unlike the durations read below.
    start_time = fields::decimalText(dict, u"startTime");
    end_time = fields::decimalText(dict, u"endTime");
    mock_start_time = fields::decimalText(dict, u"mockStartTime");
    mock_end_time = fields::decimalText(dict, u"mockEndTime");
    describes = fields::text(dict, u"describes");
    // The durations are copied as integers in whatever unit the reply uses; nothing here converts
    // them.
    examDuration = fields::integer(dict, u"examDuration");
    advanceTime = fields::integer(dict, u"advanceTime");
    delayTime = fields::integer(dict, u"delayTime");
    authentication = fields::integer(dict, u"authentication");
    authenticationLimit = fields::integer(dict, u"authenticationLimit");
    mockEnable = fields::integer(dict, u"mockEnable");
    mockDuration = fields::integer(dict, u"mockDuration");
    // The on/off settings are kept as integers rather than booleans, so callers compare them with
    // a number.
    invigilator = fields::integer(dict, u"invigilator");
    view2ndEnable = fields::integer(dict, u"view2ndEnable");
    commitment = fields::text(dict, u"commitment");
    loginOpt = fields::integer(dict, u"loginOpt");
    loginVideo = fields::text(dict, u"loginVideo");
    loginPic = fields::text(dict, u"loginPic");
    loginDescribe = fields::text(dict, u"loginDescribe");
    attention = fields::text(dict, u"attention");
    validateInfo = fields::text(dict, u"validateInfo");
    // uploadDeadline is read through fields::text, unlike the exam times above, which go through
    // decimalText.
    uploadDeadline = fields::text(dict, u"uploadDeadline");
    maxTimes = fields::integer(dict, u"maxTimes");
    multipleTimes = fields::integer(dict, u"multipleTimes");
}

}  // namespace velmora
