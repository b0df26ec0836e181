#pragma once

#include "login/ExamHandOff.h"

namespace velmora {

// Takes the exam after the login while the client has no device-check window: it records the
// hand-over (a log message and a console line naming the exam and its papers) and opens nothing.
class PendingDeviceCheck final : public ExamHandOff {
public:
    void openDeviceCheck(std::shared_ptr<ExamBaseModel> exam) override;
};

}  // namespace velmora
