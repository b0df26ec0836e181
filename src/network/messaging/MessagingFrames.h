#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmora {

struct RTMModel;

// The frames this client writes on the messaging channel. Every builder returns compact JSON in
// a QString (sent as one UTF-8 text frame); each frame gets a new id unless stated otherwise.
namespace frames {

// Written byte for byte as the server expects it; not built by the JSON encoder.
inline constexpr char kHeartbeat[] = R"({"id": "009","method":"kong"})";

QString encode(const QJsonObject& frame);

// {"id", "method":"auth", "playload":{"params": wsToken, "userName": user_name}}. Holds the channel
// token: never log the result.
QString auth(const QString& id, const RTMModel& login);
QString joinGroup(const RTMModel& login);
// `roomAndUser` is the "<channelId>,<user_id>" text of the raise-hand request; the key is "param".
QString handUp(const RTMModel& login, const QString& roomAndUser);
QString handDown(const RTMModel& login);
QString linkMicReceived(const RTMModel& login);
QString suspectedViolation(const RTMModel& login);
QString examOver(const RTMModel& login);
// Acknowledges an invigilator's "p2p" frame. `senderRole` undefined leaves "toRole" out.
QString ack(const QJsonValue& senderId, const QJsonValue& senderRole, const QJsonValue& requestId);

}  // namespace frames
}  // namespace velmora
