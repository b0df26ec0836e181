#pragma once

namespace velmora {

// What the environment check page tells its window. Operations do nothing unless overridden.
class CheckViewControllerDelegate {
public:
    virtual ~CheckViewControllerDelegate() = default;
    // The join button: the check passed and the examinee goes on to the login page.
    virtual void okClick() {}
    // The exit button: the client quits at once.
    virtual void exitedClick() {}
};

}  // namespace velmora
