#include "exam/room/LinkMic.h"

#include "network/messaging/ChannelCommand.h"
#include "network/messaging/VZWebSocket.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace velmora {
namespace {

constexpr Duration kConnectDelay = 1s;

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

LinkMic::LinkMic(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

void LinkMic::requested(const ChannelCommand& command)
{
    // Only an invigilator naming its room id links, and the link is taken at once, so a second
    // request during the connect delay is refused. Out of the room no link can be made.
    const bool accepted = !m_closed && m_jiankaoId.isEmpty() && command.fromInvigilator() && !command.params.isEmpty();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (accepted) {
        m_jiankaoId = command.params;
        m_jiankaoRtmId = command.senderId;
        // The link starts from what this invigilator publishes now: a publication made before the
        // request sends no availability signal during the link. Nothing of an earlier link carries over.
        platform::RtcEngine* engine = m_hooks.engine ? m_hooks.engine() : nullptr;
        const platform::RtcRemoteMedia media = engine ? engine->remoteMedia(m_jiankaoId) : platform::RtcRemoteMedia{};
        m_jiankaovideo = media.video;
        m_jiankaoaudio = media.audio;
        m_frameShown = false;
        setVideoOff(true);
        center.post(QStringLiteral("send_message_to_rtm_lianmaied"));
        m_connectTask = Scheduler::shared().after(kConnectDelay, this, [this] { yonghuConnect(); });
        if (m_hooks.reportLink)
            m_hooks.reportLink();
    }
    const QJsonObject ack{
        {QStringLiteral("id"), UtilTools::generate_UUID()},
        {QStringLiteral("method"), QStringLiteral("ack")},
        {QStringLiteral("toId"), command.carried(QStringLiteral("senderId"))},
        {QStringLiteral("toRole"), command.carried(QStringLiteral("senderRole"))},
        {QStringLiteral("playload"),
         QJsonObject{{QStringLiteral("params"), command.carried(QStringLiteral("requestId"))},
                     {QStringLiteral("cmd"), accepted ? QStringLiteral("ok") : QStringLiteral("no")}}},
    };
    center.post(QStringLiteral("send_message_to_rtm"), compact(ack));
}

void LinkMic::yonghuConnect()
{
    platform::RtcEngine* engine = m_hooks.engine ? m_hooks.engine() : nullptr;
    if (engine) {
        engine->muteRemoteAudio(m_jiankaoId, false);
        engine->muteRemoteVideoStream(m_jiankaoId, platform::RtcEngine::MainStream, false);
    }
    m_connected = true;
    Q_EMIT connected();
    if (m_hooks.inRoom && m_hooks.inRoom(m_jiankaoId))
        startLinkView();
}

void LinkMic::startLinkView()
{
    platform::RtcEngine* engine = m_hooks.engine ? m_hooks.engine() : nullptr;
    if (!engine)
        return;
    engine->muteRemoteVideoStream(m_jiankaoId, platform::RtcEngine::MainStream, false);
    engine->startRemoteView(m_jiankaoId, platform::RtcEngine::MainStream);
}

void LinkMic::userVideoAvailable(const QString& userId, bool available)
{
    if (m_jiankaoId.isEmpty() || userId != m_jiankaoId)
        return;
    m_jiankaovideo = available;
    if (available) {
        startLinkView();
        // Until a picture has come the panel would show nothing but its empty view.
        if (m_frameShown)
            setVideoOff(false);
        return;
    }
    setVideoOff(true);
    if (!m_jiankaoaudio)
        hangUp();
}

void LinkMic::videoFrameShown()
{
    if (!m_connected || m_frameShown)
        return;
    m_frameShown = true;
    if (m_jiankaovideo)
        setVideoOff(false);
}

void LinkMic::setVideoOff(bool off)
{
    if (m_videoOff == off)
        return;
    m_videoOff = off;
    Q_EMIT videoOffChanged(off);
}

void LinkMic::userAudioAvailable(const QString& userId, bool available)
{
    if (m_jiankaoId.isEmpty() || userId != m_jiankaoId)
        return;
    m_jiankaoaudio = available;
    if (!available && !m_jiankaovideo)
        hangUp();
}

void LinkMic::hangUp()
{
    // A link still in its connect delay is undone like an open one.
    if (m_jiankaoId.isEmpty())
        return;
    m_connectTask.cancel();
    m_connected = false;
    if (platform::RtcEngine* engine = m_hooks.engine ? m_hooks.engine() : nullptr) {
        engine->muteRemoteAudio(m_jiankaoId, true);
        for (int stream : {platform::RtcEngine::MainStream, platform::RtcEngine::SmallStream, platform::RtcEngine::SubStream})
            engine->muteRemoteVideoStream(m_jiankaoId, stream, true);
    }
    Q_EMIT hungUp();
    const QJsonObject frame{
        {QStringLiteral("id"), UtilTools::generate_UUID()},
        {QStringLiteral("method"), QStringLiteral("p2p")},
        {QStringLiteral("toId"), m_jiankaoRtmId},
        {QStringLiteral("toRole"), QStringLiteral("3")},
        {QStringLiteral("playload"),
         QJsonObject{{QStringLiteral("cmd"), QStringLiteral("linkeoff")},
                     {QStringLiteral("params"), QStringLiteral("用户主动断开了连麦")}}},
    };
    // Sent once: a channel reconnecting meanwhile carries it once it is open again, or the
    // invigilator's panel would stay linked.
    NotificationCenter::defaultCenter().post(QStringLiteral("send_message_to_rtm"), compact(frame),
                                             {{QString::fromLatin1(VZWebSocket::kSentOnceKey), true}});
    const QString userName = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("userName")).toString();
    UtilTools::log4j(m_hooks.examType ? m_hooks.examType() : QString(), QStringLiteral("linkmic"), QStringLiteral("1"),
                     QStringLiteral("挂断与【%1】的连麦").arg(userName));
    m_jiankaoId.clear();
    m_jiankaoRtmId.clear();
}

void LinkMic::close()
{
    m_closed = true;
    m_connectTask.cancel();
}

}  // namespace velmora
