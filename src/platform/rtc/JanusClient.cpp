/*
 * Implements RtcEngine over a media gateway's WebSocket API with its video room plugin. enterRoom
 * opens the socket. Each later join step is sent from the reply to the step before, and the joined
 * event starts publishing. Every request is given a transaction id; its Pending entry sends the
 * reply or error to the right place, while events are routed by sender handle to the publisher or
 * to the subscription that holds that handle. Room events keep m_members and m_published up to
 * date and raise the user and availability signals. Peer callbacks come back through invokeMethod,
 * and the watermark, sink and preview state is locked in a shared block.
 */
#include "platform/rtc/JanusClient.h"

#include "platform/rtc/WebRtcPeer.h"
#include "support/logging/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QWebSocketHandshakeOptions>

#include <utility>

namespace velmora::platform {
namespace {

// The timer sends a keepalive every 25 s while a session exists, so the gateway does not end the
// session with a "timeout" message, which received treats as a lost room.
constexpr int kKeepAliveMs = 25000;
const QString kPlugin = QStringLiteral("janus.plugin.videoroom");

// The gateway's ids are 64-bit integers; room and user ids are texts (string ids).
qint64 idOf(const QJsonValue& value)
{
    // toInteger gives 0 for a missing or non-numeric value, and 0 is what this class reads as "no
    // session" or "no handle".
    return value.toInteger();
}

QString userIdOf(const QJsonValue& value)
{
    // A numeric id becomes its decimal text, so 42 and "42" name the same user.
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

// Whether a stream of the kind reaches subscribers.
template <typename Publication>
bool carries(const Publication& publication, const QString& type)
{
    // One live stream of the type is enough. An empty publication carries nothing, which is how
    // publisherGone reports both kinds as gone.
    for (const auto& stream : publication) {
        if (stream.type == type && !stream.disabled && !stream.moderated)
            return true;
    }
    return false;
}

}  // namespace

JanusClient::JanusClient(JanusEngineOptions options) : m_options(std::move(options))
{
    m_socket.setParent(this);
    m_keepAlive.setParent(this);
    m_keepAlive.setInterval(kKeepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        // Keepalives go out only while a session id is known; closeSession also stops the timer.
        if (m_session)
            send({{QStringLiteral("janus"), QStringLiteral("keepalive")}});
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &JanusClient::received);
    // The error and disconnected signals can both fire for one failure. lost reports only the
    // first, because it sets m_leaving.
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { lost(QStringLiteral("connection to the media server closed")); });
    // A server that cannot be reached says why here, before (or instead of) the connection closing.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        lost(QStringLiteral("media server connection: %1").arg(m_socket.errorString()));
    });
    // The whole join is chained from here: create, then attach to the plugin, then join as
    // publisher. Each step is sent from the reply callback of the step before.
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        send({{QStringLiteral("janus"), QStringLiteral("create")}}, [this](const QJsonObject& reply) {
            // From now on send() adds this session id to every request as session_id.
            m_session = idOf(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")));
            m_keepAlive.start();
            send({{QStringLiteral("janus"), QStringLiteral("attach")}, {QStringLiteral("plugin"), kPlugin}},
                 [this](const QJsonObject& attached) {
                     // pluginEvent tells publisher events apart from subscriber events by
                     // comparing the sender with this handle.
                     m_publisherHandle = idOf(attached.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")));
                     // The answer comes as a plugin event with videoroom "joined", which
                     // publisherEvent handles; this request has no failure callback, so a refusal
                     // loses the room.
                     send({{QStringLiteral("janus"), QStringLiteral("message")},
                           {QStringLiteral("handle_id"), m_publisherHandle},
                           {QStringLiteral("body"), QJsonObject{{QStringLiteral("request"), QStringLiteral("join")},
                                                                {QStringLiteral("ptype"), QStringLiteral("publisher")},
                                                                {QStringLiteral("room"), m_params.roomId},
                                                                {QStringLiteral("id"), m_params.userId},
                                                                {QStringLiteral("display"), m_params.userId}}}});
                 });
        });
    });
}

JanusClient::~JanusClient()
{
    // The sink is cleared under the shared mutex before the peers go, so a frame that arrives
    // during teardown no longer reaches the owner's sink.
    setLocalFrameSink({});
    m_subscriptions.clear();
    m_publisher.reset();
}

void JanusClient::enterRoom(const RtcRoomParams& params)
{
    // A new room starts only from a clean state. While in a room, or while a socket is opening or
    // open, the call does nothing, so the previous room must be left first; leaveRoom and lost
    // both abort the socket.
    if (m_inRoom || m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    m_params = params;
    // Cleared so that failures of the new connection are reported through lost again.
    m_leaving = false;
    VLOG_INFO(QStringLiteral("entering room %1 as %2 (application %3)").arg(params.roomId, params.userId).arg(params.appId));
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("janus-protocol")});
    // Returns at once; the join goes on in the connected handler.
    m_socket.open(m_options.server, options);
}

void JanusClient::leaveRoom()
{
    // Set before the socket is aborted, so the disconnected and error signals this raises make
    // lost return instead of reporting a lost room.
    m_leaving = true;
    closeSession();
    if (m_inRoom) {
        m_inRoom = false;
        Q_EMIT leftRoom();
    }
}

void JanusClient::closeSession()
{
    // The peers go first. The leave and destroy requests are sent only with a session and a
    // connected socket, and they are flushed because abort() discards anything not yet written.
    m_keepAlive.stop();
    m_subscriptions.clear();
    m_publisher.reset();
    if (m_session && m_socket.state() == QAbstractSocket::ConnectedState) {
        if (m_publisherHandle)
            send({{QStringLiteral("janus"), QStringLiteral("message")}, {QStringLiteral("handle_id"), m_publisherHandle},
                  {QStringLiteral("body"), QJsonObject{{QStringLiteral("request"), QStringLiteral("leave")}}}});
        send({{QStringLiteral("janus"), QStringLiteral("destroy")}});
        m_socket.flush();
    }
    m_session = 0;
    m_publisherHandle = 0;
    // Every pending transaction is dropped, so replies to earlier requests cannot act on a later
    // session.
    m_transactions.clear();
    m_members.clear();
    m_published.clear();
    m_socket.abort();
}

void JanusClient::lost(const QString& why)
{
    if (m_leaving)
        return;
    // The owner is told the cause and logs it; the camera is closed before it is told.
    const bool wasIn = m_inRoom;
    // A second report of the same failure returns at the top; only enterRoom clears the flag.
    m_leaving = true;
    m_inRoom = false;
    closeSession();
    Q_EMIT errorOccurred(RtcEngine::RoomLost, why);
    // leftRoom is sent only when the join had finished; a failure during the join gives the error
    // alone.
    if (wasIn)
        Q_EMIT leftRoom();
}

void JanusClient::publishingFailed(const QString& why)
{
    // Acts at most once per publisher, since a later failure finds m_publisher already empty.
    if (!m_publisher)
        return;
    // The room goes on without our media; the camera is free again before the owner hears of it.
    m_publisher.reset();
    Q_EMIT errorOccurred(RtcEngine::PublishingFailed, why);
}

void JanusClient::send(QJsonObject message, Reply reply, Failure failure)
{
    // Transaction ids count up ("1", "2", ...) for the client's whole life. A message that already
    // sets session_id keeps its own.
    const QString transaction = QString::number(++m_nextTransaction);
    message.insert(QStringLiteral("transaction"), transaction);
    if (m_session && !message.contains(QStringLiteral("session_id")))
        message.insert(QStringLiteral("session_id"), m_session);
    // The room signature goes with every request as its token.
    if (!m_params.signature.isEmpty())
        message.insert(QStringLiteral("token"), m_params.signature);
    // The Pending entry keeps the handle it addressed (0 when there is none), so refused can
    // decide what a failure ends.
    m_transactions.insert(transaction, {idOf(message.value(QStringLiteral("handle_id"))), std::move(reply), std::move(failure)});
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// An error ends what it answers: the room only when the session or the publishing handle failed,
// otherwise the one subscription it was for.
void JanusClient::refused(const Pending& request, const QJsonObject& error)
{
    // Gives text such as "media server refused: <code> <reason>" taken from the error object.
    const QString why = QStringLiteral("media server refused: %1 %2")
                            .arg(error.value(QStringLiteral("code")).toInt())
                            .arg(error.value(QStringLiteral("reason")).toString());
    // A request with its own failure handler decides alone. For example, the configure offer from
    // startPublishing only ends publishing, and a failed subscriber attach only clears its mark.
    if (request.failure) {
        request.failure(why);
        return;
    }
    // Handle 0 is a session-level request such as create or the publisher attach. Like a request
    // on the publisher handle, its failure loses the room.
    if (request.handle == 0 || request.handle == m_publisherHandle) {
        lost(why);
        return;
    }
    subscriptionFailed(request.handle, why);
}

void JanusClient::subscriptionFailed(qint64 handle, const QString& why)
{
    const QString user = subscriberOf(handle);
    if (user.isEmpty()) {
        VLOG_INFO(QStringLiteral("request on a handle no longer used: %1").arg(why));
        return;
    }
    VLOG_WARN(QStringLiteral("subscription to %1 ended: %2").arg(user, why));
    // The entry stays and keeps what the user wanted; only the peer and the handle go. A handle of
    // 0 lets publisherSeen or updateSubscription subscribe again.
    Subscription& subscription = m_subscriptions[user];
    subscription.peer.reset();
    subscription.handle = 0;
    // The user's next publication subscribes again.
    detach(handle);
}

void JanusClient::detach(qint64 handle)
{
    // Below 0 marks an attach still under way: its answer lets the handle go (see subscribe).
    if (handle > 0 && m_session)
        send({{QStringLiteral("janus"), QStringLiteral("detach")}, {QStringLiteral("handle_id"), handle}});
}

void JanusClient::received(const QString& text)
{
    // Text that is not a JSON object gives an empty object. Its kind matches no branch, so it is
    // ignored.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString kind = message.value(QStringLiteral("janus")).toString();
    const QString transaction = message.value(QStringLiteral("transaction")).toString();
    if (kind == QStringLiteral("error")) {
        const auto request = m_transactions.constFind(transaction);
        if (request == m_transactions.constEnd()) {
            VLOG_INFO(QStringLiteral("error for a request no longer waited for: %1").arg(text));
            return;
        }
        // Copied before the erase, because refused can send new requests that insert into
        // m_transactions.
        const Pending pending = *request;
        m_transactions.erase(request);
        refused(pending, message.value(QStringLiteral("error")).toObject());
        return;
    }
    if (kind == QStringLiteral("ack")) {
        // An ack only ends the wait. A later event for the same request is routed by its sender
        // handle, and an error for it is logged as no longer waited for.
        m_transactions.remove(transaction);
        return;
    }
    if (kind == QStringLiteral("success")) {
        // take removes the entry. An unknown transaction gives an empty Reply, which is skipped.
        if (const Reply reply = m_transactions.take(transaction).reply)
            reply(message);
        // A plugin's synchronous answer comes as success with plugindata.
        if (message.contains(QStringLiteral("plugindata")))
            pluginEvent(idOf(message.value(QStringLiteral("sender"))),
                        message.value(QStringLiteral("plugindata")).toObject().value(QStringLiteral("data")).toObject(), {});
        return;
    }
    if (kind == QStringLiteral("event")) {
        // Events are routed by sender handle; the transaction entry is only dropped.
        m_transactions.remove(transaction);
        pluginEvent(idOf(message.value(QStringLiteral("sender"))),
                    message.value(QStringLiteral("plugindata")).toObject().value(QStringLiteral("data")).toObject(),
                    message.value(QStringLiteral("jsep")).toObject());
        return;
    }
    if (kind == QStringLiteral("hangup") || kind == QStringLiteral("detached")) {
        const qint64 handle = idOf(message.value(QStringLiteral("sender")));
        // Hangups and detaches are only logged; no peer or subscription is changed here.
        if (handle == m_publisherHandle && kind == QStringLiteral("hangup"))
            VLOG_WARN(QStringLiteral("publishing hung up: %1").arg(message.value(QStringLiteral("reason")).toString()));
        return;
    }
    // The gateway ended the session, for example after missed keepalives, so the room is lost.
    if (kind == QStringLiteral("timeout"))
        lost(QStringLiteral("session timed out"));
    // webrtcup, media, slowlink: nothing to do.
}

void JanusClient::pluginEvent(qint64 handle, const QJsonObject& data, const QJsonObject& jsep)
{
    // Errors are judged by the handle they came on; an error on a handle nobody uses is only
    // logged, by subscriptionFailed.
    if (data.contains(QStringLiteral("error"))) {
        const QString why = QStringLiteral("video room error %1: %2")
                                .arg(data.value(QStringLiteral("error_code")).toInt())
                                .arg(data.value(QStringLiteral("error")).toString());
        // On the publishing handle an error refuses the join or, once in the room, our offer.
        if (handle != m_publisherHandle)
            subscriptionFailed(handle, why);
        else if (m_inRoom)
            publishingFailed(why);
        else
            lost(why);
        return;
    }
    if (handle == m_publisherHandle) {
        publisherEvent(data, jsep);
        return;
    }
    // A handle that no subscription holds gives empty text, and its event is dropped.
    const QString user = subscriberOf(handle);
    if (!user.isEmpty())
        subscriberEvent(user, data, jsep);
}

void JanusClient::publisherEvent(const QJsonObject& data, const QJsonObject& jsep)
{
    const QString what = data.value(QStringLiteral("videoroom")).toString();
    if (what == QStringLiteral("joined")) {
        // m_inRoom is set first, so publishingFailed and the mute methods now treat the client as
        // being in the room.
        m_inRoom = true;
        // enteredRoom comes before the members already present are announced by roomMembers.
        Q_EMIT enteredRoom();
        roomMembers(data);
        // With both streams muted nothing is published; the first unmute in the room starts it.
        if (!(m_audioMuted && m_videoMuted))
            startPublishing();
        return;
    }
    if (what == QStringLiteral("event"))
        roomMembers(data);
    // This is the gateway's answer to our configure offer; it is ignored once publishing has
    // ended.
    if (!jsep.isEmpty() && jsep.value(QStringLiteral("type")).toString() == QStringLiteral("answer") && m_publisher)
        m_publisher->setRemoteDescription(jsep.value(QStringLiteral("sdp")).toString(), false);
}

void JanusClient::roomMembers(const QJsonObject& data)
{
    // One message may carry any mix of these fields, and each is handled in turn, so it can both
    // add and remove users.
    for (const QJsonValue attendee : data.value(QStringLiteral("attendees")).toArray())
        attendeeSeen(userIdOf(attendee.toObject().value(QStringLiteral("id"))));
    if (data.contains(QStringLiteral("joining")))
        attendeeSeen(userIdOf(data.value(QStringLiteral("joining")).toObject().value(QStringLiteral("id"))));
    for (const QJsonValue publisher : data.value(QStringLiteral("publishers")).toArray())
        publisherSeen(publisher.toObject());
    // The unpublished and leaving fields hold the user id itself, not an object.
    if (data.contains(QStringLiteral("unpublished")))
        publisherGone(userIdOf(data.value(QStringLiteral("unpublished"))), false);
    if (data.contains(QStringLiteral("leaving")))
        publisherGone(userIdOf(data.value(QStringLiteral("leaving"))), true);
    if (data.contains(QStringLiteral("moderation")))
        moderationChanged(data);
}

void JanusClient::attendeeSeen(const QString& userId)
{
    // Our own id and repeats are skipped, so remoteUserEntered fires once for each user until that
    // user leaves.
    if (userId.isEmpty() || userId == m_params.userId || m_members.contains(userId))
        return;
    m_members.insert(userId);
    Q_EMIT remoteUserEntered(userId);
}

void JanusClient::publisherSeen(const QJsonObject& publisher)
{
    const QString userId = userIdOf(publisher.value(QStringLiteral("id")));
    attendeeSeen(userId);
    // Built afresh from the listed streams: a publisher listed again has its whole publication
    // replaced.
    Publication now;
    for (const QJsonValue stream : publisher.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        // A stream the publisher stopped, or the room's moderator muted, reaches nobody.
        now.insert(s.value(QStringLiteral("mid")).toString(),
                   {s.value(QStringLiteral("type")).toString(), s.value(QStringLiteral("disabled")).toBool(),
                    s.value(QStringLiteral("moderated")).toBool()});
    }
    publicationChanged(userId, now);
    // A subscription asked for before the user published starts now.
    auto wanted = m_subscriptions.find(userId);
    // Handle 0 means wanted but not subscribed. A handle of -1 (attach under way) or a real handle
    // is left alone.
    if (wanted != m_subscriptions.end() && !wanted->second.handle)
        subscribe(userId);
}

void JanusClient::publicationChanged(const QString& userId, const Publication& now)
{
    // value gives an empty publication for an unknown user, so a first publication with live audio
    // emits userAudioAvailable(true).
    const Publication before = m_published.value(userId);
    m_published.insert(userId, now);
    for (const QString& type : {QStringLiteral("audio"), QStringLiteral("video")}) {
        const bool available = carries(now, type);
        // Only a change counts. If video was live and is now moderated, userVideoAvailable(user,
        // false) is emitted; if audio is unchanged, nothing is sent for it.
        if (available == carries(before, type))
            continue;
        if (type == QStringLiteral("audio"))
            Q_EMIT userAudioAvailable(userId, available);
        else
            Q_EMIT userVideoAvailable(userId, available);
    }
}

// The room's moderator muted or unmuted one stream of a publisher: the camera or the microphone
// turned off while the other goes on.
void JanusClient::moderationChanged(const QJsonObject& data)
{
    const QString userId = userIdOf(data.value(QStringLiteral("id")));
    const auto published = m_published.constFind(userId);
    const QString mid = data.value(QStringLiteral("mid")).toString();
    // Moderation of an unknown user or of an unknown stream is ignored.
    if (published == m_published.constEnd() || !published->contains(mid))
        return;
    Publication now = *published;
    // Any value other than "muted" clears the flag.
    now[mid].moderated = data.value(QStringLiteral("moderation")).toString() == QStringLiteral("muted");
    publicationChanged(userId, now);
}

void JanusClient::publisherGone(const QString& userId, bool left)
{
    // Sent as an empty publication, so each kind that was available emits false.
    if (m_published.contains(userId))
        publicationChanged(userId, {});
    m_published.remove(userId);
    // The handle is let go with the feed; a later publication subscribes on a new one.
    auto subscription = m_subscriptions.find(userId);
    if (subscription != m_subscriptions.end()) {
        subscription->second.peer.reset();
        // exchange leaves handle 0, so a later publication subscribes again. A -1 handle is not
        // detached here; the attach reply finds the 0 and detaches its own handle.
        detach(std::exchange(subscription->second.handle, 0));
    }
    // Only leaving ends membership, not unpublishing, and remoteUserLeft goes only to a user who
    // was announced.
    if (left && m_members.remove(userId))
        Q_EMIT remoteUserLeft(userId);
}

void JanusClient::startPublishing()
{
    if (m_publisher)
        return;
    // decorate reaches the shared block through its own shared_ptr rather than through this.
    const std::shared_ptr<Shared> shared = m_shared;
    WebRtcPeer::Callbacks callbacks;
    // A failure of a publisher that is gone already is not this one's.
    const quint64 publication = ++m_publications;
    // For example, if publisher 3 fails after publisher 4 has started, m_publications is 4 and the
    // failure is ignored.
    const auto failed = [this, publication](const QString& why) {
        if (publication == m_publications)
            publishingFailed(why);
    };
    callbacks.localDescription = [this, failed](const QString& sdp) {
        // Runs on this object's thread. The peer's offer goes as a configure request on the
        // publisher handle, with failed as its failure handler.
        QMetaObject::invokeMethod(this, [this, failed, sdp] {
            // The gateway refusing the offer ends publishing, not the room.
            send({{QStringLiteral("janus"), QStringLiteral("message")},
                  {QStringLiteral("handle_id"), m_publisherHandle},
                  {QStringLiteral("body"), QJsonObject{{QStringLiteral("request"), QStringLiteral("configure")},
                                                       {QStringLiteral("audio"), true},
                                                       {QStringLiteral("video"), true}}},
                  {QStringLiteral("jsep"), QJsonObject{{QStringLiteral("type"), QStringLiteral("offer")},
                                                       {QStringLiteral("sdp"), sdp}}}},
                 {}, failed);
        });
    };
    callbacks.candidate = [this](int mline, const QString& candidate) {
        QMetaObject::invokeMethod(this, [this, mline, candidate] { trickle(m_publisherHandle, mline, candidate); });
    };
    callbacks.failed = [this, failed](const QString& why) {
        QMetaObject::invokeMethod(this, [failed, why] { failed(why); });
    };
    callbacks.decorate = [shared](QImage& frame) {
        const QMutexLocker lock(&shared->mutex);
        if (shared->watermark.isNull())
            return;
        // watermarkRect is given in fractions of the frame. On a 1280x720 frame with x 0.05, width
        // 0.2, height 0 and a 200x100 image, the mark is drawn at x 64, 256 wide and 256*100/200 =
        // 128 high.
        const double width = shared->watermarkRect.width() * frame.width();
        // A height of 0 keeps the picture's proportions.
        const double height = shared->watermarkRect.height() > 0
                                  ? shared->watermarkRect.height() * frame.height()
                                  : width * shared->watermark.height() / shared->watermark.width();
        QPainter painter(&frame);
        painter.drawImage(QRectF(shared->watermarkRect.x() * frame.width(), shared->watermarkRect.y() * frame.height(),
                                 width, height),
                          shared->watermark);
    };
    // The sink is called on the peer's calling thread while the lock is held; only the preview
    // signal goes through invokeMethod.
    callbacks.videoFrame = [this, shared](const QImage& frame) {
        bool preview = false;
        {
            const QMutexLocker lock(&shared->mutex);
            if (shared->sink)
                shared->sink(frame);
            // Read under the lock and emitted after the lock is released.
            preview = shared->preview;
        }
        if (preview)
            QMetaObject::invokeMethod(this, [this, frame] { Q_EMIT localPreviewFrame(frame); });
    };
    m_publisher = WebRtcPeer::publisher({m_options.videoSource, m_options.audioSource, m_encoder.width, m_encoder.height,
                                         m_encoder.fps, m_encoder.bitrateKbps},
                                        std::move(callbacks));
    // m_publisher stays empty, so a later unmute in the room tries again.
    if (!m_publisher) {
        Q_EMIT errorOccurred(RtcEngine::PublishingFailed, QStringLiteral("camera and microphone could not be published"));
        return;
    }
    // The new peer starts with the mute state that was set before it existed.
    m_publisher->muteAudio(m_audioMuted);
    m_publisher->muteVideo(m_videoMuted);
}

void JanusClient::trickle(qint64 handle, int mline, const QString& candidate)
{
    // Candidates for a handle not yet known, or after the session has closed, are dropped.
    if (!handle || !m_session)
        return;
    send({{QStringLiteral("janus"), QStringLiteral("trickle")},
          {QStringLiteral("handle_id"), handle},
          {QStringLiteral("candidate"),
           QJsonObject{{QStringLiteral("sdpMLineIndex"), mline}, {QStringLiteral("candidate"), candidate}}}});
}

void JanusClient::muteLocalAudio(bool mute)
{
    // The mute state is kept even outside a room. The first unmute in a room with no publisher
    // starts publishing.
    m_audioMuted = mute;
    if (m_publisher)
        m_publisher->muteAudio(mute);
    else if (m_inRoom && !(m_audioMuted && m_videoMuted))
        startPublishing();
}

void JanusClient::muteLocalVideo(bool mute)
{
    m_videoMuted = mute;
    if (m_publisher)
        m_publisher->muteVideo(mute);
    else if (m_inRoom && !(m_audioMuted && m_videoMuted))
        startPublishing();
}

void JanusClient::setWatermark(const QImage& image, const QRectF& rect)
{
    const QMutexLocker lock(&m_shared->mutex);
    // Converted once here, so decorate paints an already premultiplied image on every frame.
    m_shared->watermark = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_shared->watermarkRect = rect;
}

void JanusClient::setLocalFrameSink(RtcEngine::FrameSink sink)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->sink = std::move(sink);
}

void JanusClient::startLocalPreview()
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->preview = true;
}

void JanusClient::wantRemoteAudio(const QString& userId, bool wanted)
{
    // operator[] creates the entry, so a wish for a user who is not yet publishing is kept until
    // publisherSeen.
    m_subscriptions[userId].audio = wanted;
    updateSubscription(userId);
}

void JanusClient::wantRemoteVideo(const QString& userId, bool wanted)
{
    m_subscriptions[userId].video = wanted;
    updateSubscription(userId);
}

void JanusClient::updateSubscription(const QString& userId)
{
    Subscription& wanted = m_subscriptions[userId];
    // Wanting neither kind drops the entry and lets its handle go.
    if (!wanted.audio && !wanted.video) {
        unsubscribe(userId);
        return;
    }
    // With a peer, only audio is switched here. Wanted video is checked as each frame arrives, in
    // subscriberEvent.
    if (wanted.peer)
        wanted.peer->muteAudio(!wanted.audio);
    else if (!wanted.handle && m_published.contains(userId) && m_session)
        subscribe(userId);
}

void JanusClient::subscribe(const QString& userId)
{
    // send only writes the attach. Its reply comes later through received, after the -1 mark below
    // is set, and it checks that mark.
    send({{QStringLiteral("janus"), QStringLiteral("attach")}, {QStringLiteral("plugin"), kPlugin}},
         [this, userId](const QJsonObject& attached) {
             const qint64 handle = idOf(attached.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")));
             auto it = m_subscriptions.find(userId);
             // No longer wanted, or the feed went while the handle was on its way.
             if (it == m_subscriptions.end() || it->second.handle != -1) {
                 detach(handle);
                 return;
             }
             it->second.handle = handle;
             // The user is named as the feed. The gateway's offer then comes as an event, which
             // subscriberEvent handles.
             send({{QStringLiteral("janus"), QStringLiteral("message")},
                   {QStringLiteral("handle_id"), it->second.handle},
                   {QStringLiteral("body"),
                    QJsonObject{{QStringLiteral("request"), QStringLiteral("join")},
                                {QStringLiteral("ptype"), QStringLiteral("subscriber")},
                                {QStringLiteral("room"), m_params.roomId},
                                {QStringLiteral("streams"), QJsonArray{QJsonObject{{QStringLiteral("feed"), userId}}}}}}});
         },
         [this, userId](const QString& why) {
             auto it = m_subscriptions.find(userId);
             if (it == m_subscriptions.end() || it->second.handle != -1)
                 return;
             VLOG_WARN(QStringLiteral("subscription to %1 not made: %2").arg(userId, why));
             // Only the under-way mark is cleared, so a later publisherSeen or updateSubscription
             // tries again.
             it->second.handle = 0;
         });
    // Marks the subscription as under way until the handle is known.
    m_subscriptions[userId].handle = -1;
}

void JanusClient::subscriberEvent(const QString& userId, const QJsonObject&, const QJsonObject& jsep)
{
    auto it = m_subscriptions.find(userId);
    // Only offers are acted on; other subscriber events are ignored.
    if (it == m_subscriptions.end() || jsep.value(QStringLiteral("type")).toString() != QStringLiteral("offer"))
        return;
    // The handle is copied into the callbacks, so the answer and the candidates address the handle
    // of this offer.
    const qint64 handle = it->second.handle;
    WebRtcPeer::Callbacks callbacks;
    callbacks.localDescription = [this, handle](const QString& sdp) {
        QMetaObject::invokeMethod(this, [this, handle, sdp] {
            send({{QStringLiteral("janus"), QStringLiteral("message")},
                  {QStringLiteral("handle_id"), handle},
                  {QStringLiteral("body"), QJsonObject{{QStringLiteral("request"), QStringLiteral("start")}}},
                  {QStringLiteral("jsep"), QJsonObject{{QStringLiteral("type"), QStringLiteral("answer")},
                                                       {QStringLiteral("sdp"), sdp}}}});
        });
    };
    callbacks.candidate = [this, handle](int mline, const QString& candidate) {
        QMetaObject::invokeMethod(this, [this, handle, mline, candidate] { trickle(handle, mline, candidate); });
    };
    callbacks.failed = [this](const QString& why) {
        QMetaObject::invokeMethod(this, [this, why] { Q_EMIT errorOccurred(RtcEngine::SubscriptionFailed, why); });
    };
    // Frames are passed on only while video is wanted, so unwanting video hides it without ending
    // the stream.
    callbacks.videoFrame = [this, userId](const QImage& frame) {
        QMetaObject::invokeMethod(this, [this, userId, frame] {
            auto wanted = m_subscriptions.find(userId);
            if (wanted != m_subscriptions.end() && wanted->second.video)
                Q_EMIT remoteVideoFrame(userId, frame);
        });
    };
    // Replaces any earlier peer of the subscription.
    it->second.peer = WebRtcPeer::subscriber(m_options.audioSink, std::move(callbacks));
    // Without a peer the offer goes unanswered.
    if (!it->second.peer)
        return;
    it->second.peer->muteAudio(!it->second.audio);
    it->second.peer->setRemoteDescription(jsep.value(QStringLiteral("sdp")).toString(), true);
}

void JanusClient::unsubscribe(const QString& userId)
{
    auto it = m_subscriptions.find(userId);
    if (it == m_subscriptions.end())
        return;
    const qint64 handle = it->second.handle;
    // Erased before the detach, so the reply to an attach still under way (-1) finds no entry and
    // detaches its own handle.
    m_subscriptions.erase(it);
    detach(handle);
}

QString JanusClient::subscriberOf(qint64 handle) const
{
    // Returns the first user whose subscription holds the handle; empty text tells callers the
    // handle is no longer used.
    for (const auto& [user, subscription] : m_subscriptions) {
        if (subscription.handle == handle)
            return user;
    }
    return {};
}

}  // namespace velmora::platform
