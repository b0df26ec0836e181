#pragma once

#include <QString>

namespace velmora {

// What the speaker test page tells the device-check wizard. Operations do nothing unless overridden.
class FirstCheckViewControllerDelegate {
public:
    virtual ~FirstCheckViewControllerDelegate() = default;
    // The examinee is done with the speaker test, by OK or by skip.
    virtual void okClick() {}
    // Not sent by the page: both answers go through okClick.
    virtual void cannotListenedClick() {}
    // The volume slider moved; the page has set the speaker volume itself.
    virtual void sdSetVolumnMun(double /*volume*/) {}
    // An event of the test, to be sent as an event report for the exam.
    virtual void logEventMsg(const QString& /*event*/, const QString& /*type*/, const QString& /*remark*/) {}
};

}  // namespace velmora
