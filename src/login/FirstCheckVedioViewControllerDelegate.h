#pragma once

#include <QString>

namespace velmora {

// What the camera test page tells the device-check wizard. Operations do nothing unless overridden.
class FirstCheckVedioViewControllerDelegate {
public:
    virtual ~FirstCheckVedioViewControllerDelegate() = default;
    // The examinee answered, picture seen or not: go on.
    virtual void okVedioClick() {}
    // Not sent by the page: both answers go through okVedioClick.
    virtual void cannotListenedVedioClick() {}
    // Not sent by the camera page; kept so the three test pages speak alike.
    virtual void logEventMsg(const QString& /*event*/, const QString& /*type*/, const QString& /*remark*/) {}
};

}  // namespace velmora
