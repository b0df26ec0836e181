#pragma once

#include <QString>

namespace velmora {

// What the face verification page tells the device-check wizard. Operations do nothing unless
// overridden; the wizard answers only the first two.
class SettingFaceCheckViewControllerDelegate {
public:
    virtual ~SettingFaceCheckViewControllerDelegate() = default;
    // Verification passed or the SMS code was accepted: go on to the hand-over.
    virtual void intoSecondPerspective() {}
    // Final refusal: the wizard stays on the face page.
    virtual void validateFailed() {}
    // Back button: the wizard has no way back.
    virtual void lastPageFromFaceCheck(const QString& /*faceState*/) {}
    virtual void faceStateForLast(const QString& /*faceState*/) {}
};

}  // namespace velmora
