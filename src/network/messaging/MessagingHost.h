#pragma once

#include <QString>

namespace velmora {

// What the application delegate provides to the messaging session. The delegate must:
//  - implement showAlert() as its one-button alert: `num` 1 quits after a 10 s countdown (and on
//    OK), `num` 2 is a plain information sheet;
//  - own one MessagingSession (constructed with itself as host) for the whole run;
//  - register, in its observer registry, "initRTMNoti" -> MessagingSession::initRTMNoti,
//    "sendMessageNoti" -> sendMessageNoti, "sendP2PMessageNoti" -> sendP2PMessageNoti and
//    "appdelegate_edit_teamGroup" -> appdelegate_edit_teamGroup;
//  - expose webSocket(), rtmModel() and paperModel() by forwarding to the session, and close the
//    channel through MessagingSession::closeWebSocket() when it resets or closes all windows.
class MessagingHost {
public:
    virtual ~MessagingHost() = default;
    virtual void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num) = 0;
};

}  // namespace velmora
