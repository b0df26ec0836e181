/*
 * Records the end of the wizard: one line naming the exam's id and title and the paper's id and
 * type goes to the log and the console. The room model is never read.
 */
#include "login/PendingExamWindow.h"

#include "runtime/Console.h"
#include "support/logging/Log.h"

namespace velmora {

void PendingExamWindow::openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                                       std::shared_ptr<TRTCModel> /*room*/)
{
    // A null exam, info model or paper gives empty fields, and the line is still written.
    const auto info = exam ? exam->examInfoModel : nullptr;
    const QString line = QStringLiteral("exam window handed over: id=%1 title=%2 paper=%3 type=%4")
                             .arg(info ? info->exam_id : QString(), info ? info->exam_name : QString(),
                                  paper ? paper->paperId : QString(), paper ? paper->type : QString());
    VLOG_INFO(line);
    Console::line(line);
}

}  // namespace velmora
