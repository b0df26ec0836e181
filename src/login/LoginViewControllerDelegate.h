#pragma once

#include "models/ExamBaseModel.h"

#include <memory>

namespace velmora {

// What the login page tells its window. Operations do nothing unless overridden.
class LoginViewControllerDelegate {
public:
    virtual ~LoginViewControllerDelegate() = default;
    // The login succeeded and the exam description arrived.
    virtual void loginSuccess(std::shared_ptr<ExamBaseModel> /*exam*/) {}
};

}  // namespace velmora
