/*
 * Turns one messaging-channel frame into a ChannelCommand, but only when its method is "p2p" and
 * its "playload" is an object. The whole frame is kept so later lookups can go through carried().
 * fromText puts a JSON parse in front of fromFrame, and permitted() combines the fixed command set
 * with the sender's role.
 */
#include "network/messaging/ChannelCommand.h"

#include "runtime/JsonRead.h"

#include <QJsonDocument>
#include <QSet>

namespace velmora {
namespace {

// The same text MessagingFrames sends as toRole when addressing the invigilator.
const QString kInvigilatorRole = QStringLiteral("3");

}  // namespace

std::optional<ChannelCommand> ChannelCommand::fromFrame(const QJsonObject& frame)
{
    if (json::text(frame.value(QStringLiteral("method"))) != QStringLiteral("p2p"))
        return std::nullopt;
    const QJsonValue playload = frame.value(QStringLiteral("playload"));
    if (!playload.isObject())
        return std::nullopt;
    ChannelCommand command;
    command.senderId = json::decimalText(frame.value(QStringLiteral("senderId"))).value_or(QString());
    command.senderRole = json::decimalText(frame.value(QStringLiteral("senderRole"))).value_or(QString());
    command.cmd = json::text(playload.toObject().value(QStringLiteral("cmd"))).value_or(QString());
    command.params = json::decimalText(playload.toObject().value(QStringLiteral("params"))).value_or(QString());
    command.frame = frame;
    return command;
}

std::optional<ChannelCommand> ChannelCommand::fromText(const QString& message)
{
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    // Invalid JSON or a top-level array yields no command.
    if (!document.isObject())
        return std::nullopt;
    return fromFrame(document.object());
}

bool ChannelCommand::needsInvigilator(const QString& cmd)
{
    static const QSet<QString> commands{QStringLiteral("linkmic"),  QStringLiteral("forceover"),
                                        QStringLiteral("reanswer"), QStringLiteral("skipface"),
                                        QStringLiteral("skip2view"), QStringLiteral("notify")};
    return commands.contains(cmd);
}

bool ChannelCommand::fromInvigilator() const
{
    return senderRole == kInvigilatorRole;
}

QJsonValue ChannelCommand::carried(const QString& key) const
{
    const QJsonValue value = frame.value(key);
    // Absent and null both become "", so callers always get a string back rather than a missing or
    // null value.
    return value.isUndefined() || value.isNull() ? QJsonValue(QString()) : value;
}

}  // namespace velmora
