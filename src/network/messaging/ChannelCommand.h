#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <optional>

namespace velmora {

// One "p2p" command of the messaging channel, read once where the dispatcher hands it out: who
// sent it, the command and its parameters. The frame stays as it came for what is carried back.
struct ChannelCommand {
    QString senderId;    // as text; empty when absent or not text or a number
    QString senderRole;
    QString cmd;         // empty when absent or not text
    QString params;      // "playload"."params" as text
    QJsonObject frame;

    // A "p2p" frame with a payload object; none for anything else.
    static std::optional<ChannelCommand> fromFrame(const QJsonObject& frame);
    static std::optional<ChannelCommand> fromText(const QString& message);

    // The one role rule: commands that act on the exam are obeyed only from an invigilator.
    static bool needsInvigilator(const QString& cmd);
    bool fromInvigilator() const;
    // Whether the command may act: an invigilator's command from an invigilator, any other from anyone.
    bool permitted() const { return !needsInvigilator(cmd) || fromInvigilator(); }

    // A top-level value of the frame as it came; an absent or null one as the empty text.
    QJsonValue carried(const QString& key) const;
};

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::ChannelCommand)
