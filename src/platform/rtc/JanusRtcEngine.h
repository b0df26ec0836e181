#pragma once

#include "platform/rtc/RtcEngine.h"

#include <QHash>
#include <QThread>
#include <QUrl>

namespace velmora::platform {

class JanusClient;

struct JanusEngineOptions {
    QUrl server;  // the gateway's WebSocket address, from the deployment configuration
    // GStreamer sources of the camera and microphone, and the sink of remote sound.
    QString videoSource = QStringLiteral("v4l2src");
    QString audioSource = QStringLiteral("pulsesrc");
    QString audioSink = QStringLiteral("pulsesink");
};

// The room on a Janus gateway's video room: signalling over Janus's WebSocket API, media through
// GStreamer webrtcbin. Signalling and media run on a thread of their own; every event reaches the
// main thread as a signal of this object.
class JanusRtcEngine final : public RtcEngine {
    Q_OBJECT
public:
    explicit JanusRtcEngine(JanusEngineOptions options, QObject* parent = nullptr);
    // Leaves the room and waits for the media to stop; nothing is reported afterwards.
    ~JanusRtcEngine() override;

    void enterRoom(const RtcRoomParams& params) override;
    void leaveRoom() override;
    void setVideoEncoderParam(const RtcVideoEncoderParam& param) override;
    void startLocalAudio() override;
    void muteLocalAudio(bool mute) override;
    void muteLocalVideo(bool mute) override;
    void startLocalPreview() override;
    void setWatermark(const QImage& image, const QRectF& rect) override;
    void setLocalFrameSink(FrameSink sink) override;
    void muteRemoteAudio(const QString& userId, bool mute) override;
    void muteRemoteVideoStream(const QString& userId, int stream, bool mute) override;
    void startRemoteView(const QString& userId, int stream) override;
    RtcRemoteMedia remoteMedia(const QString& userId) const override { return m_remoteMedia.value(userId); }

private:
    template <typename Fn>
    void onClient(Fn fn);

    QThread m_thread;
    JanusClient* m_client;  // lives on m_thread; deleted there by the destructor
    // What each remote user publishes, kept on the main thread as the availability signals pass.
    QHash<QString, RtcRemoteMedia> m_remoteMedia;
};

}  // namespace velmora::platform
