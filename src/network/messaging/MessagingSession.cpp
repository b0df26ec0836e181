/*
 * Keeps the examinee's messaging login and one channel client, and routes each incoming channel
 * frame by its method. initRTMNoti stores the login and the paper from a notification and passes
 * the login to initRTM. initRTM replaces any existing client with a new one, makes this session
 * its delegate, and connects it. Text from the client returns through
 * vzWebSocketDidReceiveMessage, which bounds and parses each frame and hands it to dispatchAuth,
 * postPresence, dispatchKick or dispatchP2p. Alerts go to the host, page updates go out as
 * notifications that carry the current login, and a 402 auth answer starts a relogin with the
 * stored paper.
 */
#include "network/messaging/MessagingSession.h"

#include "models/ExamBasePapersModel.h"
#include "models/RTMModel.h"
#include "network/messaging/ChannelCommand.h"
#include "network/messaging/MessagingFrames.h"
#include "network/messaging/MessagingHost.h"
#include "runtime/Console.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/JsonRead.h"
#include "support/ConvertString.h"
#include "support/logging/Log.h"
#include "network/reports/PlatformReports.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>

namespace velmora {

namespace {

// Present, not null and not the empty text.
bool usable(const QJsonValue& value)
{
    // A number or an object counts as usable; only undefined, null and "" do not, so a requestId
    // of 0 still earns an acknowledgement.
    return !value.isUndefined() && !value.isNull() && !(value.isString() && value.toString().isEmpty());
}

// A short, printable form of an outside value for log lines.
QString forLog(const QJsonValue& value)
{
    if (value.isUndefined())
        return QStringLiteral("(none)");
    // An empty result from decimalText is shown as "(not text)", and every result is cut to 32
    // characters, so an outsized sender value stays short in the log.
    return json::decimalText(value).value_or(QStringLiteral("(not text)")).left(32);
}

}  // namespace

void MessagingSession::ClientDeleter::operator()(VZWebSocket* client) const
{
    // The client may be the one reporting right now; let it finish first.
    client->setDelegate(nullptr);
    // Once the delegate is null, the client's onText returns early, so text that arrives before
    // the deferred delete never reaches this session.
    client->deleteLater();
}

MessagingSession::MessagingSession(MessagingHost& host, QObject* parent) : QObject(parent), m_host(host) {}

MessagingSession::~MessagingSession()
{
    // Closing first switches off the client's reconnection and drops its waiting frames before the
    // deleter detaches it.
    closeWebSocket();
}

QString MessagingSession::messagingAddress()
{
    const DeploymentConfig config = DeploymentConfig::current();
    QUrl url(config.messagingScheme + QStringLiteral("://") + config.messagingHost);
    // port() is -1 when the host text names no port: a host ending in ":8443" keeps 8443, and a
    // bare host gets 443 whatever the scheme.
    if (url.port() == -1)
        url.setPort(443);
    url.setPath(QStringLiteral("/websocket"));
    return url.toString();
}

void MessagingSession::initRTMNoti(const Notification& notification)
{
    // userInfo becomes the login; a notification object of another type yields a null paper, and
    // later relogins and kick reports then run without one.
    m_rtmModel = RTMModel::modelWithDict(QJsonObject::fromVariantMap(notification.userInfo));
    m_paperModel = notification.object.value<std::shared_ptr<ExamBasePapersModel>>();
    if (!m_paperModel)
        VLOG_WARN(QStringLiteral("messaging login: no paper came with the login"));
    // initRTM receives a copy of the shared pointer, so the session and the client share one login
    // object, and later edits of it reach the client too.
    initRTM(m_rtmModel);
}

void MessagingSession::initRTM(std::shared_ptr<RTMModel> model)
{
    // Closing before the reset switches off the old client's reconnection and heartbeat; the reset
    // then passes it to ClientDeleter.
    if (m_webSocket) {
        m_webSocket->closeWebSocket();
        m_webSocket.reset();
    }
    m_webSocket.reset(new VZWebSocket(messagingAddress()));
    // The delegate and the login are set before connecting, so the open, which builds its auth
    // from the login, finds both in place.
    m_webSocket->setDelegate(this);
    m_webSocket->setRtmModel(std::move(model));
    m_webSocket->connectWebSocket();
}

void MessagingSession::reloadRTM()
{
    // The relogin gets the paper stored by the last initRTMNoti, which may be null.
    m_relogin.start(m_paperModel);
}

void MessagingSession::closeWebSocket()
{
    if (m_webSocket)
        m_webSocket->closeWebSocket();
}

void MessagingSession::appdelegate_edit_teamGroup(const Notification& notification)
{
    // Without a login there is nothing to edit. A missing or empty group is refused so that
    // teamGroup never becomes empty, because the client refuses to send any frame whose addressee
    // is teamGroup while it is empty.
    if (!m_rtmModel)
        return;
    const QString group = notification.object.canConvert<QString>() ? notification.object.toString() : QString();
    if (group.isEmpty()) {
        VLOG_WARN(QStringLiteral("messaging login: a group change without a group id was ignored"));
        return;
    }
    m_rtmModel->teamGroup = group;
}

void MessagingSession::sendMessageNoti(const Notification& notification)
{
    Console::line(QStringLiteral("发送 rtm channel 消息"));
    // The group message is built and goes nowhere: the channel has no such frame.
    const QByteArray unsent = QJsonDocument(QJsonObject::fromVariantMap(notification.userInfo)).toJson();
    Q_UNUSED(unsent)
}

void MessagingSession::sendP2PMessageNoti(const Notification& notification)
{
    const QVariant to = notification.userInfo.value(QStringLiteral("to"));
    const QByteArray unsent = QJsonDocument(QJsonObject::fromVariantMap(notification.userInfo)).toJson();
    Q_UNUSED(to)
    Q_UNUSED(unsent)
}

void MessagingSession::getMembersFromChat(const std::function<void(const QStringList&)>& completion) const
{
    if (completion)
        completion({});
}

void MessagingSession::vzWebSocketDidReceiveMessage(const QString& message)
{
    const QByteArray bytes = message.toUtf8();
    // The bound applies to UTF-8 bytes: with the client's 262144-byte limit, a frame of 262145
    // bytes is dropped before any parsing.
    if (bytes.size() > kMaxFrameBytes) {
        VLOG_WARN(QStringLiteral("channel: frame of %1 bytes is too large; ignored").arg(bytes.size()));
        return;
    }
    const QJsonValue decoded = ConvertString::toArrayOrNSDictionary(bytes);
    // Arrays, scalars and text that is not JSON are all dropped here.
    if (!decoded.isObject()) {
        VLOG_WARN(QStringLiteral("channel: frame of %1 bytes is not a JSON object; ignored").arg(bytes.size()));
        return;
    }
    const QJsonObject frame = decoded.toObject();
    // A missing or non-text method reads as empty and is only logged.
    const QString method = json::text(frame.value(QStringLiteral("method"))).value_or(QString());
    if (method == QLatin1String("auth")) {
        dispatchAuth(frame);
    } else if (method == QLatin1String("online") || method == QLatin1String("offline")) {
        postPresence(frame);
    } else if (method == QLatin1String("kick")) {
        dispatchKick();
    } else if (method == QLatin1String("p2p")) {
        dispatchP2p(frame);
    } else if (method.isEmpty()) {
        VLOG_INFO(QStringLiteral("channel: frame without a method; ignored"));
    }
    // "kong", "chat", "joingroup", "leavegroup" and unknown methods need nothing.
}

void MessagingSession::dispatchAuth(const QJsonObject& frame)
{
    // code is empty when the field is absent or not an integer; an empty code compares unequal to
    // both 402 and 501, so such an answer is only logged.
    const auto code = json::integer(frame.value(QStringLiteral("code")));
    VLOG_INFO(QStringLiteral("channel: auth answered %1").arg(code ? QString::number(*code) : QStringLiteral("-")));
    if (code == 402) {
        reloadRTM();
    } else if (code == 501) {
        m_host.showAlert(QStringLiteral("提示"), QStringLiteral("RTM登录失败，请退出重试"), QStringLiteral("tip_warn"), 1);
    }
}

void MessagingSession::dispatchKick()
{
    // The socket is closed for good first, so the client does not reopen and send a new auth after
    // the kick.
    closeWebSocket();
    m_host.showAlert(QStringLiteral("提示"), QStringLiteral("您的账号在其它地方登录"), QStringLiteral("tip_warn"), 1);
    // The exam type comes from the paper when one came with the login, and is empty otherwise.
    PlatformReports::sendBehaviourLog(m_paperModel ? m_paperModel->type : QString(), QStringLiteral("client_kick"),
                                      QStringLiteral("1"), QStringLiteral("账号在其它地方登录"));
}

void MessagingSession::dispatchP2p(const QJsonObject& frame)
{
    const QJsonValue playloadValue = frame.value(QStringLiteral("playload"));
    // The payload is read under the key "playload"; a frame without an object there is dropped
    // before any acknowledgement.
    if (!playloadValue.isObject()) {
        VLOG_WARN(QStringLiteral("channel: p2p frame without a payload object; ignored"));
        return;
    }
    // Read once here; every receiver gets the command as read. A missing or non-text command is one
    // this client does not know: acknowledged like any other, then nothing.
    const std::optional<ChannelCommand> command = ChannelCommand::fromFrame(frame);
    if (!command)
        return;
    const QString& cmd = command->cmd;
    const QJsonValue requestId = frame.value(QStringLiteral("requestId"));
    const QJsonValue senderId = frame.value(QStringLiteral("senderId"));
    const QJsonValue senderRole = frame.value(QStringLiteral("senderRole"));

    // The acknowledgement leaves before the command takes effect; link-mic is answered by the room.
    if (cmd != QLatin1String("kong") && cmd != QLatin1String("linkmic") && usable(requestId) && usable(senderId)
        && m_webSocket) {
        // kong is never acknowledged and linkmic is answered elsewhere. Other commands are
        // acknowledged only when both ids are usable and a client exists: requestId 0 with
        // senderId "t1" is acknowledged, while an empty senderId skips the acknowledgement but not
        // the command.
        m_webSocket->sendMsg(frames::ack(senderId, senderRole, requestId));
    }

    // permitted() judges the command as read; a refused command is logged with the sender role
    // shortened by forLog, and nothing else happens.
    if (!command->permitted()) {
        VLOG_WARN(QStringLiteral("channel: command %1 from role %2 (not an invigilator) ignored")
                      .arg(cmd, forLog(senderRole)));
        return;
    }
    VLOG_INFO(QStringLiteral("channel: p2p command %1").arg(cmd.left(32)));
    if (cmd == QLatin1String("online") || cmd == QLatin1String("offline")) {
        postPresence(frame);
    } else if (cmd == QLatin1String("linkmic") || cmd == QLatin1String("forceover")
               || cmd == QLatin1String("reanswer")) {
        // These three commands reach the interview page as the parsed ChannelCommand rather than
        // as the raw frame.
        NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                 QVariant::fromValue(*command));
    } else if (cmd == QLatin1String("skipface")) {
        // skipface and skip2view carry the raw frame and the current login, in the same way as
        // presence.
        postWithLogin(QStringLiteral("user_recevied_face_setting"), frame);
    } else if (cmd == QLatin1String("skip2view")) {
        postWithLogin(QStringLiteral("user_recevied_message2view"), frame);
    } else if (cmd == QLatin1String("notify")) {
        // The alert text is the command's params, shown as they arrived.
        m_host.showAlert(QStringLiteral("提示"), command->params, QStringLiteral("tips"), 2);
    }
    // "kong", "chat", "allowlate" and unknown commands need nothing more.
}

void MessagingSession::postPresence(const QJsonObject& frame)
{
    // Each presence change posts two notifications in this order: first user_recevied_message2,
    // then the view variant.
    postWithLogin(QStringLiteral("user_recevied_message2"), frame);
    postWithLogin(QStringLiteral("user_recevied_message2view"), frame);
}

void MessagingSession::postWithLogin(const QString& name, const QJsonObject& frame)
{
    // object holds the session's login pointer, which is null before any login, and userInfo holds
    // the whole frame as a map.
    NotificationCenter::defaultCenter().post(name, QVariant::fromValue(m_rtmModel), frame.toVariantMap());
}

}  // namespace velmora
