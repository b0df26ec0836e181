#pragma once

#include "platform/rtc/JanusRtcEngine.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <functional>
#include <map>
#include <memory>

namespace velmora::platform {

class WebRtcPeer;

// The worker behind JanusRtcEngine, living on its thread: one Janus session with a publisher
// handle and one subscriber handle per remote user whose media is wanted. Not for use elsewhere.
class JanusClient : public QObject {
    Q_OBJECT
public:
    explicit JanusClient(JanusEngineOptions options);
    ~JanusClient() override;

    void enterRoom(const RtcRoomParams& params);
    void leaveRoom();
    void setEncoder(const RtcVideoEncoderParam& param) { m_encoder = param; }
    void muteLocalAudio(bool mute);
    void muteLocalVideo(bool mute);
    void startLocalPreview();
    void setWatermark(const QImage& image, const QRectF& rect);
    // Any thread: when this returns the old sink is never called again.
    void setLocalFrameSink(RtcEngine::FrameSink sink);
    // Which of a remote user's media is wanted; with neither, its subscription ends.
    void wantRemoteAudio(const QString& userId, bool wanted);
    void wantRemoteVideo(const QString& userId, bool wanted);

Q_SIGNALS:
    void enteredRoom();
    void leftRoom();
    void remoteUserEntered(const QString& userId);
    void remoteUserLeft(const QString& userId);
    void userVideoAvailable(const QString& userId, bool available);
    void userAudioAvailable(const QString& userId, bool available);
    void errorOccurred(int code, const QString& message);
    void localPreviewFrame(const QImage& frame);
    void remoteVideoFrame(const QString& userId, const QImage& frame);

private:
    using Reply = std::function<void(const QJsonObject&)>;
    using Failure = std::function<void(const QString& why)>;
    // A request the gateway has not answered yet.
    struct Pending {
        qint64 handle = 0;  // the handle it was sent on; 0 for the session itself
        Reply reply;
        Failure failure;    // when empty, the handle decides what the error ends
    };
    struct Subscription {
        qint64 handle = 0;
        std::unique_ptr<WebRtcPeer> peer;
        bool audio = false;
        bool video = false;
    };

    void send(QJsonObject message, Reply reply = {}, Failure failure = {});
    void received(const QString& text);
    void refused(const Pending& request, const QJsonObject& error);
    void subscriptionFailed(qint64 handle, const QString& why);
    void pluginEvent(qint64 handle, const QJsonObject& data, const QJsonObject& jsep);
    void publisherEvent(const QJsonObject& data, const QJsonObject& jsep);
    void subscriberEvent(const QString& userId, const QJsonObject& data, const QJsonObject& jsep);
    void roomMembers(const QJsonObject& data);
    void publisherSeen(const QJsonObject& publisher);
    void attendeeSeen(const QString& userId);
    void publisherGone(const QString& userId, bool left);
    void startPublishing();
    void subscribe(const QString& userId);
    void unsubscribe(const QString& userId);
    // Lets a subscriber handle go on the gateway; nothing for a handle not yet known.
    void detach(qint64 handle);
    void trickle(qint64 handle, int mline, const QString& candidate);
    void lost(const QString& why);
    void publishingFailed(const QString& why);
    void closeSession();
    void updateSubscription(const QString& userId);
    QString subscriberOf(qint64 handle) const;

    JanusEngineOptions m_options;
    QWebSocket m_socket;
    QTimer m_keepAlive;
    QHash<QString, Pending> m_transactions;
    quint64 m_nextTransaction = 0;

    RtcRoomParams m_params;
    RtcVideoEncoderParam m_encoder;
    bool m_inRoom = false;
    bool m_leaving = false;
    bool m_audioMuted = false;
    bool m_videoMuted = false;
    qint64 m_session = 0;
    qint64 m_publisherHandle = 0;
    std::unique_ptr<WebRtcPeer> m_publisher;
    quint64 m_publications = 0;  // publishers made so far

    QSet<QString> m_members;                  // remote users known to be in the room
    // One media section a remote user publishes.
    struct PublishedStream {
        QString type;            // "audio" or "video"
        bool disabled = false;   // stopped by the publisher
        bool moderated = false;  // muted by the room's moderator
    };
    using Publication = QHash<QString, PublishedStream>;  // by mid
    // Takes the user's publication as it is now and tells what changed for the audio and video.
    void publicationChanged(const QString& userId, const Publication& now);
    void moderationChanged(const QJsonObject& data);
    QHash<QString, Publication> m_published;  // remote user -> what it publishes
    std::map<QString, Subscription> m_subscriptions;

    // Shared with the media threads.
    struct Shared {
        QMutex mutex;
        QImage watermark;
        QRectF watermarkRect;
        RtcEngine::FrameSink sink;
        bool preview = false;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

}  // namespace velmora::platform
