#pragma once

#include "login/ExamWindowOpener.h"

namespace velmora {

// Takes the joined paper at the end of the wizard while the client has no exam window: it records
// the hand-over (a log message and a console line naming the exam, its title and the paper) and
// opens nothing.
class PendingExamWindow final : public ExamWindowOpener {
public:
    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room) override;
};

}  // namespace velmora
