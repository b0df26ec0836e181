#pragma once

namespace velmora {

// What the notice page tells the device-check wizard. Operations do nothing unless overridden.
class SettingNoticeViewControllerDelegate {
public:
    virtual ~SettingNoticeViewControllerDelegate() = default;
    // Next: on to the exam entry page.
    virtual void nextIntoInterview() {}
    // Back: the wizard has no way back.
    virtual void lastPageFromAgree() {}
};

}  // namespace velmora
