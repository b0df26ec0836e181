#pragma once

#include "models/ExamBaseModel.h"

#include <memory>

namespace velmora {

// Where the login window hands the exam after a successful login: the device-check window.
class ExamHandOff {
public:
    virtual ~ExamHandOff() = default;
    virtual void openDeviceCheck(std::shared_ptr<ExamBaseModel> exam) = 0;
};

}  // namespace velmora
