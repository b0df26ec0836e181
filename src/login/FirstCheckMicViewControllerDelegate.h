#pragma once

#include <QString>

namespace velmora {

// What the microphone test page tells the device-check wizard, which runs the microphone test
// around the page. Operations do nothing unless overridden.
class FirstCheckMicViewControllerDelegate {
public:
    virtual ~FirstCheckMicViewControllerDelegate() = default;
    // The examinee is done with the microphone test, by OK or by skip: stop the test, go on.
    virtual void okMicClick() {}
    // Not sent by the page: both answers go through okMicClick.
    virtual void cannotListenedMicClick() {}
    // The microphone volume the examinee chose (slider, mute, automatic volume).
    virtual void sdSetMicVolumnMun(double /*volume*/) {}
    // An event of the test, to be sent as an event report for the exam.
    virtual void logEventMsg(const QString& /*event*/, const QString& /*type*/, const QString& /*remark*/) {}
};

}  // namespace velmora
