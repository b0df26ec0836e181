#pragma once

#include <QString>

namespace velmora {

// What the second-view pairing page tells its container. Operations do nothing unless overridden.
class SettingSecondPerspectiveViewControllerDelegate {
public:
    virtual ~SettingSecondPerspectiveViewControllerDelegate() = default;
    // The phone is paired (or the pairing was skipped): go on to the exam window.
    virtual void nextIntoThreePage() {}
    virtual void lastPageFromSecondPerspective() {}
    // The pairing code of the newest pairing reply.
    virtual void forEwmImageUrl(const QString& /*code*/) {}
};

}  // namespace velmora
