/*
 * Records the exam the login hands over. With no exam, a warning is logged and nothing more
 * happens; otherwise one line with the exam's id, name and paper count goes to both the log and
 * the console.
 */
#include "login/PendingDeviceCheck.h"

#include "models/ExamBaseInfoModel.h"
#include "models/ExamBasePapersModel.h"
#include "runtime/Console.h"
#include "support/logging/Log.h"

namespace velmora {

void PendingDeviceCheck::openDeviceCheck(std::shared_ptr<ExamBaseModel> exam)
{
    if (!exam) {
        VLOG_WARN(QStringLiteral("login handed over no exam"));
        return;
    }
    // A missing info model leaves id and title empty, and the line is still written.
    const QString examId = exam->examInfoModel ? exam->examInfoModel->exam_id : QString();
    const QString title = exam->examInfoModel ? exam->examInfoModel->exam_name : QString();
    const QString line = QStringLiteral("exam handed over: id=%1 title=%2 papers=%3")
                             .arg(examId, title)
                             .arg(exam->papersModel.size());
    VLOG_INFO(line);
    Console::line(line);
}

}  // namespace velmora
