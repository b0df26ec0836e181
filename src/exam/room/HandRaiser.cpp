/*
 * Sends the examinee's help requests and shows their outcome on the raise/withdraw control. Each
 * of the three public calls goes through send, which first fetches a timestamp, then POSTs a body
 * built from whatever messaging and room credentials the sources return at that moment. A reply
 * with code 200 sets the control and, for a raise or a withdraw, posts messaging notifications. A
 * reply with any other code, or a network error, shows a toast and puts the control back where it
 * was before the click. A QPointer is checked at each asynchronous step, so a raiser destroyed
 * mid-request does nothing further.
 */
#include "exam/room/HandRaiser.h"

#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "util/UtilTools.h"

#include <QPointer>

namespace velmora {
namespace {

const QString kHelpPath = QStringLiteral("examinee/api/common/help");
const QString kNetworkText = QStringLiteral("网络异常，请检查网络或重试");

// Maps each kind to its gateway "isHelp" value: Raise gives "1", Cancel gives "2", and LinkReport
// (or any value outside the enum) falls through to "3".
QString isHelpOf(HandRaiser::Kind kind)
{
    switch (kind) {
    case HandRaiser::Kind::Raise:
        return QStringLiteral("1");
    case HandRaiser::Kind::Cancel:
        return QStringLiteral("2");
    case HandRaiser::Kind::LinkReport:
        break;
    }
    return QStringLiteral("3");
}

}  // namespace

HandRaiser::HandRaiser(Sources sources, std::function<void(bool)> showRaised, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_showRaised(std::move(showRaised))
{
}

void HandRaiser::handClick()
{
    send(Kind::Raise);
}

void HandRaiser::handCancelClick()
{
    send(Kind::Cancel);
}

void HandRaiser::reportLink()
{
    send(Kind::LinkReport);
}

QJsonObject HandRaiser::body(Kind kind) const
{
    // The sources are asked again on every call, and either may be unset or return null; fields
    // from a missing source go as empty strings.
    const std::shared_ptr<RTMModel> messaging = m_sources.messaging ? m_sources.messaging() : nullptr;
    const std::shared_ptr<TRTCModel> room = m_sources.room ? m_sources.room() : nullptr;
    QJsonObject body{
        {QStringLiteral("senderId"), messaging ? messaging->firstId : QString()},
        {QStringLiteral("senderRole"), QStringLiteral("0")},
        {QStringLiteral("rtcUserId"), room ? room->user_id : QString()},
        {QStringLiteral("rtcChinnelId"), room ? room->channelId : QString()},
        {QStringLiteral("userName"), messaging ? messaging->user_name : QString()},
        {QStringLiteral("isHelp"), isHelpOf(kind)},
    };
    // A raise carries no "roomId"; a withdraw and a link report both send the team group as it
    // stands now.
    if (kind != Kind::Raise)
        body.insert(QStringLiteral("roomId"), messaging ? messaging->teamGroup : QString());
    return body;
}

void HandRaiser::send(Kind kind)
{
    // The timestamp and request callbacks can run after the raiser is gone, so each one checks
    // this pointer before touching it.
    const QPointer<HandRaiser> self(this);
    UtilTools::getTimestamp([self, kind](const QString& t) {
        if (!self)
            return;
        const QString url = UtilTools::escapeUrl(UtilTools::formatUrl(kHelpPath, {{QStringLiteral("t"), t}}));
        NetRequestClass::NetRequestPOST(
            url, self->body(kind),
            [self, kind](const QJsonValue& reply) {
                if (self)
                    self->replied(kind, reply.toObject());
            },
            {},
            [self, kind](const NetError&) {
                if (self)
                    self->failed(kind);
            });
    });
}

void HandRaiser::replied(Kind kind, const QJsonObject& reply)
{
    // Any code other than 200 counts as a refusal, including a reply that has no code at all.
    if (json::integerOr(reply, QStringLiteral("code")) != 200) {
        // Error toasts go to the main queue; the controls go back to where they were.
        const QString msg = reply.value(QStringLiteral("msg")).toString();
        Scheduler::shared().post(this, [msg] { UtilTools::showOnlyText(msg); });
        showAfterFailure(kind);
        return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    switch (kind) {
    case Kind::Raise: {
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        // Only when the returned data says "1" is its roomId passed on, under both team-group
        // notification names.
        if (json::decimalTextOr(data, QStringLiteral("isHelp")) == QStringLiteral("1")) {
            const QString roomId = json::decimalTextOr(data, QStringLiteral("roomId"));
            center.post(QStringLiteral("websocket_edit_teamGroup"), roomId);
            center.post(QStringLiteral("appdelegate_edit_teamGroup"), roomId);
        }
        m_showRaised(true);
        const std::shared_ptr<TRTCModel> room = m_sources.room ? m_sources.room() : nullptr;
        // Sends "channelId,userId", for example "c9,u42"; with no room credentials it is just ",".
        center.post(QStringLiteral("send_message_to_rtm_cmd"),
                    QStringLiteral("%1,%2").arg(room ? room->channelId : QString(), room ? room->user_id : QString()));
        return;
    }
    case Kind::Cancel:
        m_showRaised(false);
        center.post(QStringLiteral("send_message_to_rtm_cmd_cancel"));
        return;
    // A successful link report changes no control.
    case Kind::LinkReport:
        return;
    }
}

void HandRaiser::failed(Kind kind)
{
    // Unlike a refused reply, the network text is shown directly rather than posted to the
    // scheduler.
    UtilTools::showOnlyText(kNetworkText);
    showAfterFailure(kind);
}

void HandRaiser::showAfterFailure(Kind kind)
{
    // Restores the state from before the click: a failed raise shows the raise button again
    // (false), a failed withdraw shows the withdraw button again (true), and a link report leaves
    // the control alone.
    if (kind == Kind::Raise)
        m_showRaised(false);
    else if (kind == Kind::Cancel)
        m_showRaised(true);
}

}  // namespace velmora
