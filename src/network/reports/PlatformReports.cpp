/*
 * Sends exam-platform reports by two routes. The HTTP reports wait for ServerClock to supply a
 * timestamp, then build a signed URL and POST a JSON body; success is ignored and failures are
 * only logged or printed, with no retry. The channel reports build a message through channelEvent,
 * post it as a notification for the messaging session, and log the message pretty-printed.
 * eventDescription maps a fixed set of event keys to display text.
 */
#include "network/reports/PlatformReports.h"

#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "network/signing/QuerySigner.h"
#include "runtime/Console.h"
#include "runtime/NotificationCenter.h"
#include "support/logging/Log.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

namespace {

QString pretty(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject channelEvent(const QString& from, const QString& to, const QString& roomId, const QString& fromId,
                         const QString& eventType, const QString& fromName, const QString& remark)
{
    // remark enters the payload only when it is non-empty, so an empty remark leaves the key out
    // instead of sending "".
    QJsonObject playload{{"event", eventType}};
    if (!remark.isEmpty())
        playload.insert("remark", remark);
    // view_type and role are the same fixed text values for every event.
    return QJsonObject{{"message_type", "event"}, {"from", from},   {"from_id", fromId},   {"from_name", fromName},
                       {"view_type", "1"},        {"role", "0"},    {"to", to},            {"room_id", roomId},
                       {"playload", playload}};
}

}  // namespace

void PlatformReports::sendEventReport(const QString& event, const QString& examId, const QString& type,
                                      const QString& eventType, const QString& remark1, const QString& remark2)
{
    QJsonObject body{{"event", event}, {"examId", examId}, {"type", type}, {"event_type", eventType}};
    // Each remark is omitted when empty, so the body carries between four and six fields.
    if (!remark1.isEmpty())
        body.insert("remark1", remark1);
    if (!remark2.isEmpty())
        body.insert("remark2", remark2);
    // body and eventType are captured by value, because the POST leaves only when the clock calls
    // back, which can happen after this function has returned.
    ServerClock::shared().getTimestamp([body, eventType](const QString& t) {
        const QString url = QuerySigner::current().formatShortUrl(QStringLiteral("api/event/msgEvent"), t);
        VLOG_INFO(QStringLiteral("发送rtm消息的时候，同步调用http请求_CMD===%1====%2").arg(eventType, pretty(body)));
        // A single handler serves both failure callbacks.
        auto failed = [](const NetError&) { VLOG_INFO(QStringLiteral("发送事件消息失败")); };
        NetRequestClass::NetRequestPOST(url, body, [](const QJsonValue&) {}, failed, failed);
    });
}

void PlatformReports::sendBehaviourLog(const QString& examType, const QString& behavior, const QString& status,
                                       const QString& desc)
{
    const QJsonObject body{{"examType", examType}, {"behavior", behavior}, {"status", status}, {"desc", desc}};
    ServerClock::shared().getTimestamp([body](const QString& t) {
        // Unlike the event report, this URL carries t as a query item and is escaped; examType is
        // empty when no paper is known.
        const QString url = QuerySigner::escapeUrl(
            QuerySigner::current().formatUrl(QStringLiteral("examinee/web/examinee/log"), {{QStringLiteral("t"), t}}));
        NetRequestClass::NetRequestPOST(
            url, body, [](const QJsonValue&) {}, [](const NetError&) { Console::line(QStringLiteral("error2")); },
            [](const NetError&) { Console::line(QStringLiteral("failure2")); });
    });
}

void PlatformReports::sendChannelEvent(const QString& from, const QString& to, const QString& roomId,
                                       const QString& fromId, const QString& eventType, const QString& fromName,
                                       const QString& remark)
{
    const QJsonObject message = channelEvent(from, to, roomId, fromId, eventType, fromName, remark);
    // The notification object stays empty; the whole message travels in userInfo.
    NotificationCenter::defaultCenter().post(QStringLiteral("sendMessageNoti"), {}, message.toVariantMap());
    VLOG_INFO(QStringLiteral("RTM_CHANNEL_CMD===%1====%2").arg(eventType, pretty(message)));
}

void PlatformReports::sendPeerEvent(const QString& from, const QString& to, const QString& roomId,
                                    const QString& fromId, const QString& eventType, const QString& fromName,
                                    const QString& remark, const QString& key)
{
    QJsonObject message = channelEvent(from, to, roomId, fromId, eventType, fromName, remark);
    message.insert("key", key);
    // QJsonObject values are copies, so the payload is read out, given the key, and written back;
    // the key ends up both at the top level and inside the payload.
    QJsonObject playload = message.value("playload").toObject();
    playload.insert("key", key);
    message.insert("playload", playload);
    NotificationCenter::defaultCenter().post(QStringLiteral("sendP2PMessageNoti"), {}, message.toVariantMap());
    VLOG_INFO(QStringLiteral("RTM_P2P===%1====%2").arg(eventType, pretty(message)));
}

QString PlatformReports::eventDescription(const QString& key)
{
    // The table is built once, on the first call.
    static const QHash<QString, QString> names{
        {"mic_ok", "麦克检测成功"},       {"mic_failed", "麦克检测失败"},     {"speak_ok", "扬声器检测成功"},
        {"speak_failed", "扬声器检测失败"}, {"camera_ok", "摄像头检测成功"},   {"camera_failed", "摄像头检测失败"},
        {"face_ok", "人脸检测成功"},       {"face_failed", "人脸检测失败"},    {"result_confirm", "面试结果确认"},
        {"rtm_join", "rtm加入"},          {"rtm_disconnect", "rtm连接断开"},  {"rtm_join_failed", "rtm加入失败"},
        {"logout", "登出"},               {"rtm_login_ok", "rtm登录成功"},    {"rtm_login_failed", "rtm登录失败"},
    };
    // An unknown key gives an empty string.
    return names.value(key);
}

void DataUtils::yqmLogin(const std::function<void()>&, QObject*)
{
    ServerClock::shared().getTimestamp([](const QString& t) {
        // The body is an empty object; success does nothing, and each failure only prints a line.
        NetRequestClass::NetRequestPOST(
            QuerySigner::current().formatShortUrl(QStringLiteral("examinee/web/examinee/login"), t), QJsonObject{},
            [](const QJsonValue&) {}, [](const NetError&) { Console::line(QStringLiteral("error2")); },
            [](const NetError&) { Console::line(QStringLiteral("failure2")); });
    });
}

}  // namespace velmora
