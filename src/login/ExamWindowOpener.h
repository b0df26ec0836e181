#pragma once

#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "models/TRTCModel.h"

#include <memory>

namespace velmora {

// Where the device-check window hands the joined paper at the end of the wizard: the exam window.
// The room model is new and empty; the exam page fills it when it fetches the room credentials.
class ExamWindowOpener {
public:
    virtual ~ExamWindowOpener() = default;
    virtual void openExamWindow(std::shared_ptr<ExamBaseModel> exam,
                                std::shared_ptr<ExamBasePapersModel> paper,
                                std::shared_ptr<TRTCModel> room) = 0;
};

}  // namespace velmora
