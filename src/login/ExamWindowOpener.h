#pragma once

#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "models/TRTCModel.h"

#include <functional>
#include <memory>

namespace velmora {

// Where the device-check window hands the joined paper at the end of the wizard: the exam window.
// The room model is new and empty; the exam page fills it when it fetches the room credentials.
class ExamWindowOpener {
public:
    virtual ~ExamWindowOpener() = default;
    // The wizard has begun: what the exam window needs that is slow to get ready may start now.
    virtual void prepareExamWindow() {}
    // `shown` runs once the exam window is on screen, so that the caller's window can go without
    // leaving the screen empty meanwhile.
    virtual void openExamWindow(std::shared_ptr<ExamBaseModel> exam,
                                std::shared_ptr<ExamBasePapersModel> paper,
                                std::shared_ptr<TRTCModel> room, std::function<void()> shown) = 0;
};

}  // namespace velmora
