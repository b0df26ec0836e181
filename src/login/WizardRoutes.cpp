/*
 * Pure decisions that read an ExamBaseModel and name the wizard's next page. Every flag is
 * compared with the texts "1" or "0", so an empty or unknown flag falls to the default branch of
 * each decision. setting() gives empty text when the exam has no examInfoModel, so a missing
 * settings object reads like unsent flags.
 */
#include "login/WizardRoutes.h"

#include "models/ExamBaseModel.h"

namespace velmora::wizard {

namespace {

const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

// Reads one text field of the exam settings through a pointer to member; it gives empty text when
// examInfoModel is null.
QString setting(const ExamBaseModel& exam, QString ExamBaseInfoModel::*field)
{
    return exam.examInfoModel ? (*exam.examInfoModel).*field : QString();
}

}  // namespace

StartStep startStep(const ExamBaseModel& exam)
{
    // Any firstMonitor other than "0", including empty, keeps the device tests.
    if (setting(exam, &ExamBaseInfoModel::firstMonitor) != kOff)
        return StartStep::Speaker;
    // Only with firstMonitor "0": enableFace "0" skips to the notice, "1" goes to the camera test,
    // and anything else to the speaker test.
    const QString face = setting(exam, &ExamBaseInfoModel::enableFace);
    if (face == kOff)
        return StartStep::Notice;
    if (face == kOn)
        return StartStep::Camera;
    return StartStep::Speaker;
}

QString noticeText(const ExamBaseModel& exam)
{
    QString text;
    // Each later formal paper with a notice overwrites the text, so the last one in reply order
    // wins.
    for (const auto& paper : exam.papersModel) {
        // A notice the server sent as null arrives empty here, like an absent one.
        if (paper && paper->type == kOff && !paper->notice.isEmpty())
            text = paper->notice;
    }
    return text;
}

AfterJoin afterJoin(const ExamBaseModel& exam, const ExamBasePapersModel& paper)
{
    if (paper.type == kOn)
        return AfterJoin::Pledge;
    if (exam.commitment == kOn)
        return AfterJoin::FaceStep;
    // With commitment not "1", a formal paper gets the pledge only when the pledge text is
    // non-empty.
    return setting(exam, &ExamBaseInfoModel::commitmentContent).isEmpty() ? AfterJoin::FaceStep : AfterJoin::Pledge;
}

FaceStep faceStep(const ExamBaseModel& exam)
{
    // Both flags must match exactly: an empty passFace does not count as "not passed".
    const bool verify = setting(exam, &ExamBaseInfoModel::enableFace) == kOn
                        && setting(exam, &ExamBaseInfoModel::passFace) == kOff;
    return verify ? FaceStep::Face : FaceStep::HandOver;
}

QString faceState(const ExamBaseModel& exam)
{
    // Only passFace "1" gives "0"; an empty or unknown passFace gives "1".
    return setting(exam, &ExamBaseInfoModel::passFace) == kOn ? kOff : kOn;
}

}  // namespace velmora::wizard
