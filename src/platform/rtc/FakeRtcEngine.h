#pragma once

#include "platform/rtc/RtcEngine.h"

#include <QHash>
#include <QStringList>

namespace velmora::platform {

// A room client that only remembers what was asked of it, one readable line per call (the
// signature is written as "***"); tests send the events themselves (emit fake.remoteUserEntered).
class FakeRtcEngine final : public RtcEngine {
    Q_OBJECT
public:
    explicit FakeRtcEngine(QObject* parent = nullptr) : RtcEngine(parent)
    {
        // What a user publishes is what the availability signals sent so far said, as in the
        // real engine; connected first, so every receiver sees it already updated.
        connect(this, &RtcEngine::userAudioAvailable, this,
                [this](const QString& userId, bool available) { published[userId].audio = available; });
        connect(this, &RtcEngine::userVideoAvailable, this,
                [this](const QString& userId, bool available) { published[userId].video = available; });
        connect(this, &RtcEngine::remoteUserLeft, this, [this](const QString& userId) { published.remove(userId); });
        connect(this, &RtcEngine::leftRoom, this, [this] { published.clear(); });
    }

    void enterRoom(const RtcRoomParams& params) override
    {
        entered = params;
        calls << QStringLiteral("enter %1 %2 %3 %4")
                     .arg(params.appId)
                     .arg(params.roomId, params.userId, params.signature.isEmpty() ? QString() : QStringLiteral("***"));
    }
    void leaveRoom() override { calls << QStringLiteral("leave"); }
    void setVideoEncoderParam(const RtcVideoEncoderParam& p) override
    {
        calls << QStringLiteral("encoder %1x%2 %3kbps %4fps").arg(p.width).arg(p.height).arg(p.bitrateKbps).arg(p.fps);
    }
    void startLocalAudio() override { calls << QStringLiteral("startLocalAudio"); }
    void muteLocalAudio(bool mute) override { calls << QStringLiteral("muteLocalAudio %1").arg(mute); }
    void muteLocalVideo(bool mute) override { calls << QStringLiteral("muteLocalVideo %1").arg(mute); }
    void startLocalPreview() override { calls << QStringLiteral("startLocalPreview"); }
    void setWatermark(const QImage& image, const QRectF& rect) override
    {
        ++watermarks;
        watermark = image;
        watermarkRect = rect;
    }
    void setLocalFrameSink(FrameSink sink) override
    {
        calls << (sink ? QStringLiteral("setLocalFrameSink") : QStringLiteral("clearLocalFrameSink"));
        frameSink = std::move(sink);
    }
    void muteRemoteAudio(const QString& userId, bool mute) override
    {
        calls << QStringLiteral("muteRemoteAudio %1 %2").arg(userId).arg(mute);
    }
    void muteRemoteVideoStream(const QString& userId, int stream, bool mute) override
    {
        calls << QStringLiteral("muteRemoteVideo %1 %2 %3").arg(userId).arg(stream).arg(mute);
    }
    void startRemoteView(const QString& userId, int stream) override
    {
        calls << QStringLiteral("startRemoteView %1 %2").arg(userId).arg(stream);
    }
    RtcRemoteMedia remoteMedia(const QString& userId) const override { return published.value(userId); }

    // The calls since the last take, and forgets them.
    QStringList takeCalls()
    {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }

    QStringList calls;
    RtcRoomParams entered;
    int watermarks = 0;
    QImage watermark;
    QRectF watermarkRect;
    FrameSink frameSink;
    QHash<QString, RtcRemoteMedia> published;
};

}  // namespace velmora::platform
