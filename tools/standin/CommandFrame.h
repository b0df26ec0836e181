#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora::standin {

// Turns what the operator typed into the "p2p" frame an invigilator's console would send.
// Input: a payload {"cmd": ..., "params": ...}, or a whole frame with a "playload" object. Members
// left out get: "id" and "requestId" new UUIDs, "method" "p2p", "senderRole" "3" (an
// invigilator), "senderId" the scenario's invigilator id. Given members are kept, so a frame from
// another role can be sent on purpose.
std::optional<QJsonObject> buildCommandFrame(const QJsonObject& input, const QString& invigilatorId, QString* error);

// Reads the --send-command argument: inline JSON when it starts with "{", otherwise a file.
std::optional<QJsonObject> readCommandArgument(const QString& argument, QString* error);

}  // namespace velmora::standin
