#pragma once

#include <QString>

namespace velmora {

// What the pledge page tells the device-check wizard. Operations do nothing unless overridden.
class SettingAgreeViewControllerDelegate {
public:
    virtual ~SettingAgreeViewControllerDelegate() = default;
    // The gateway accepted the pledge: on to the face step.
    virtual void nextIntoInterviewByAgree() {}
    // Back: the wizard has no way back.
    virtual void lastPageFromAgree() {}
    virtual void forwardMessage(const QString& /*message*/) {}
};

}  // namespace velmora
