#pragma once

#include "network/messaging/MessagingRelogin.h"
#include "network/messaging/VZWebSocket.h"
#include "network/messaging/VZWebSocketDelegate.h"
#include "runtime/NotificationCenter.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora {

class MessagingHost;
struct ExamBasePapersModel;
struct RTMModel;

// The examinee's presence on the messaging channel from the join on: builds the messaging login,
// owns the channel client, renews the login when the channel refuses it, and dispatches incoming
// frames (acknowledgements, alerts through the host, notifications to the pages).
//
// Invigilator commands of "p2p" frames are obeyed only when the sender's role is "3"; from any
// other sender they are logged and ignored (the acknowledgement rule is the same for all senders).
// Main thread only.
class MessagingSession final : public QObject, public VZWebSocketDelegate {
    Q_OBJECT
public:
    // Frames larger than this are not read; the channel refuses them already.
    static constexpr qsizetype kMaxFrameBytes = VZWebSocket::kMaxIncomingBytes;

    explicit MessagingSession(MessagingHost& host, QObject* parent = nullptr);
    ~MessagingSession() override;

    // The channel address: the deployment's messaging scheme and host, port 443 unless the host
    // names one, path "/websocket".
    static QString messagingAddress();

    VZWebSocket* webSocket() const { return m_webSocket.get(); }
    const std::shared_ptr<RTMModel>& rtmModel() const { return m_rtmModel; }
    const std::shared_ptr<ExamBasePapersModel>& paperModel() const { return m_paperModel; }
    const MessagingRelogin& relogin() const { return m_relogin; }

    // --- observers the delegate registers ---
    // "initRTMNoti": object the joined paper (std::shared_ptr<ExamBasePapersModel>), userInfo the
    // channel credentials.
    void initRTMNoti(const Notification& notification);
    // "appdelegate_edit_teamGroup": object the raise-hand room id.
    void appdelegate_edit_teamGroup(const Notification& notification);
    void sendMessageNoti(const Notification& notification);
    void sendP2PMessageNoti(const Notification& notification);

    // Replaces the channel client with one for the login and connects it.
    void initRTM(std::shared_ptr<RTMModel> model);
    void reloadRTM();
    // Closes the channel for good (no reconnection); nothing when there is none.
    void closeWebSocket();
    void getMembersFromChat(const std::function<void(const QStringList&)>& completion) const;

    void vzWebSocketDidReceiveMessage(const QString& message) override;

private:
    struct ClientDeleter {
        void operator()(VZWebSocket* client) const;
    };

    void dispatchAuth(const QJsonObject& frame);
    void dispatchKick();
    void dispatchP2p(const QJsonObject& frame);
    void postPresence(const QJsonObject& frame);
    void postWithLogin(const QString& name, const QJsonObject& frame);

    MessagingHost& m_host;
    std::unique_ptr<VZWebSocket, ClientDeleter> m_webSocket;
    std::shared_ptr<RTMModel> m_rtmModel;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    MessagingRelogin m_relogin;
};

}  // namespace velmora
