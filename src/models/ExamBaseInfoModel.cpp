/*
 * Copies one exam's settings from the "exam" dictionary, under different names for some keys:
 * "title" fills exam_name, "simStartTime" mock_start_time, "earlyTime" advanceTime and "lateTime"
 * delayTime. Ids and times go through decimalText, so a missing key gives "0". Flags go through
 * flag, so a missing key gives empty text. Counts and minutes go through integer.
 */
#include "models/ExamBaseInfoModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ExamBaseInfoModel> ExamBaseInfoModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamBaseInfoModel>();
    model->initWithDict(dict);
    return model;
}

void ExamBaseInfoModel::initWithDict(const QJsonObject& dict)
{
    // A string id is kept as sent; a numeric id becomes its digits, for example 12345 becomes
    // "12345".
    exam_id = fields::decimalText(dict, u"examId");
    exam_name = fields::text(dict, u"title");
    start_time = fields::decimalText(dict, u"startTime");
    end_time = fields::decimalText(dict, u"endTime");
    mock_start_time = fields::decimalText(dict, u"simStartTime");
    mock_end_time = fields::decimalText(dict, u"simEndTime");
    advanceTime = fields::integer(dict, u"earlyTime");
    delayTime = fields::integer(dict, u"lateTime");
    answerMode = fields::text(dict, u"answerMode");
    quitMode = fields::text(dict, u"quitMode");
    commitmentContent = fields::text(dict, u"commitmentContent");
    enableCopy = fields::text(dict, u"enableCopy");
    enablePaperWatermark = fields::text(dict, u"enablePaperWatermark");
    watermarkContent = fields::text(dict, u"watermarkContent");
    leaveTime = fields::integer(dict, u"leaveTime");
    leaveLimit = fields::integer(dict, u"leaveLimit");
    enterMaxCount = fields::integer(dict, u"enterMaxCount");
    // An unsent flag stays empty text, which the wizard's "0"/"1" tests treat as neither.
    enableFace = fields::flag(dict, u"enableFace");
    faceFailedProcess = fields::text(dict, u"faceFailedProcess");
    passFace = fields::flag(dict, u"passFace");
    screenshot = fields::flag(dict, u"screenshot");
    lockScreen = fields::flag(dict, u"lockScreen");
    firstMonitor = fields::flag(dict, u"firstMonitor");
    aiRecognition = fields::flag(dict, u"aiRecognition");
    secondMonitor = fields::flag(dict, u"secondMonitor");
    loginForceSecond = fields::flag(dict, u"loginForceSecond");
    enableHelp = fields::flag(dict, u"enableHelp");
    enableVideoWatermark = fields::flag(dict, u"enableVideoWatermark");
}

}  // namespace velmora
