/*
 * Builds every outgoing channel frame as a QJsonObject and turns it into compact text with encode.
 * Chat frames to the team group share the groupChat shape. joinGroup, examOver and ack are built
 * directly, and auth is the only one that takes its id from the caller instead of UuidSource.
 */
#include "network/messaging/MessagingFrames.h"

#include "models/RTMModel.h"
#include "runtime/UuidSource.h"

#include <QJsonDocument>

namespace velmora::frames {

namespace {

// Role texts used as toRole: the invigilator receives hand-up and hand-down, and the second camera
// receives exam-over.
const QString kRoleInvigilator = QStringLiteral("3");
const QString kRoleSecondCamera = QStringLiteral("1");

// A "chat" frame with a fresh id addressed to login.teamGroup; handUp and handDown add toRole so
// that only the invigilator reads it.
QJsonObject groupChat(const RTMModel& login, const QJsonObject& playload)
{
    return QJsonObject{{"id", UuidSource::nextAnnounced()},
                       {"method", "chat"},
                       {"groupId", login.teamGroup},
                       {"playload", playload}};
}

}  // namespace

QString encode(const QJsonObject& frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

QString auth(const QString& id, const RTMModel& login)
{
    return encode({{"id", id},
                   {"method", "auth"},
                   {"playload", QJsonObject{{"params", login.wsToken}, {"userName", login.user_name}}}});
}

QString joinGroup(const RTMModel& login)
{
    // Both groups are joined in one frame: examGroup "e1" and teamGroup "t7" give params "e1,t7".
    return encode({{"id", UuidSource::nextAnnounced()},
                   {"method", "joingroup"},
                   {"playload", QJsonObject{{"params", login.examGroup + u',' + login.teamGroup}}}});
}

QString handUp(const RTMModel& login, const QString& roomAndUser)
{
    QJsonObject frame = groupChat(login, {{"cmd", "handup"}, {"param", roomAndUser}});
    frame.insert("toRole", kRoleInvigilator);
    return encode(frame);
}

QString handDown(const RTMModel& login)
{
    QJsonObject frame = groupChat(login, {{"cmd", "handoff"}});
    frame.insert("toRole", kRoleInvigilator);
    return encode(frame);
}

QString linkMicReceived(const RTMModel& login)
{
    return encode(groupChat(login, {{"cmd", "linkmiced"}, {"params", QStringLiteral("用户已收到连麦消息")}}));
}

QString suspectedViolation(const RTMModel& login)
{
    return encode(groupChat(login, {{"cmd", "ban"}, {"params", QStringLiteral("AI检测疑似违纪")}}));
}

// Sent point to point to the paired second camera (login.secondId), not to a group.
QString examOver(const RTMModel& login)
{
    return encode({{"id", UuidSource::nextAnnounced()},
                   {"method", "p2p"},
                   {"toId", login.secondId},
                   {"toRole", kRoleSecondCamera},
                   {"playload", QJsonObject{{"cmd", "gameover"}}}});
}

QString ack(const QJsonValue& senderId, const QJsonValue& senderRole, const QJsonValue& requestId)
{
    QJsonObject frame{{"id", UuidSource::nextAnnounced()},
                      {"method", "ack"},
                      {"toId", senderId},
                      {"playload", QJsonObject{{"params", requestId}}}};
    // Only an undefined role leaves toRole out; a null or empty role is still written.
    if (!senderRole.isUndefined())
        frame.insert("toRole", senderRole);
    return encode(frame);
}

}  // namespace velmora::frames
