#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>

namespace velmora::platform {

// What the client enters a room with. The signature is a secret: never logged or shown.
struct RtcRoomParams {
    quint32 appId = 0;  // kept and logged only
    QString roomId;
    QString userId;
    QString signature;
};

// What a remote user publishes.
struct RtcRemoteMedia {
    bool audio = false;
    bool video = false;
};

struct RtcVideoEncoderParam {
    int width = 640;
    int height = 360;
    int bitrateKbps = 600;
    int fps = 15;
};

// The client's audio/video room: one publisher per user, remote users' streams on request.
// Main thread only; every event comes as a signal on the main thread, so a receiver that is gone
// gets nothing. The local-frame sink is the one exception: it is called on the media thread.
class RtcEngine : public QObject {
    Q_OBJECT
public:
    // Video streams of a user: the camera and the two others a client may publish.
    enum Stream { MainStream = 0, SmallStream = 1, SubStream = 2 };
    // What errorOccurred reports: the room ended (whether it had been entered or not), publishing
    // ended while the room goes on, or one remote user's media ended.
    enum Error { RoomLost = -1, PublishingFailed = -2, SubscriptionFailed = -3 };
    using FrameSink = std::function<void(const QImage& frame)>;

    using QObject::QObject;
    ~RtcEngine() override = default;

    virtual void enterRoom(const RtcRoomParams& params) = 0;
    virtual void leaveRoom() = 0;

    // Applies to what is published from then on.
    virtual void setVideoEncoderParam(const RtcVideoEncoderParam& param) = 0;
    virtual void startLocalAudio() = 0;
    // Publishing on or off. Muted both from the start, the engine enters the room without
    // opening the camera; unmuting either in the room opens it.
    virtual void muteLocalAudio(bool mute) = 0;
    virtual void muteLocalVideo(bool mute) = 0;
    // Local camera pictures for a preview come as localPreviewFrame from then on.
    virtual void startLocalPreview() = 0;
    // Drawn onto the published camera frames; `rect` in fractions of the frame, a height of 0
    // keeps the image's proportions.
    virtual void setWatermark(const QImage& image, const QRectF& rect) = 0;
    // Every published camera frame (watermark included), called on the media thread.
    virtual void setLocalFrameSink(FrameSink sink) = 0;

    virtual void muteRemoteAudio(const QString& userId, bool mute) = 0;
    virtual void muteRemoteVideoStream(const QString& userId, int stream, bool mute) = 0;
    // That user's pictures come as remoteVideoFrame from then on.
    virtual void startRemoteView(const QString& userId, int stream) = 0;
    // What the user publishes now, as the availability signals delivered so far have told; nothing
    // for a user not in the room. A publication made before anyone asked sends no signal later.
    virtual RtcRemoteMedia remoteMedia(const QString& userId) const = 0;

Q_SIGNALS:
    void enteredRoom();
    void leftRoom();
    void remoteUserEntered(const QString& userId);
    void remoteUserLeft(const QString& userId);
    void userVideoAvailable(const QString& userId, bool available);
    void userAudioAvailable(const QString& userId, bool available);
    // A room lost or publishing failed comes once the engine has closed the camera, so the
    // device can be opened elsewhere at once.
    void errorOccurred(int code, const QString& message);
    void localPreviewFrame(const QImage& frame);
    void remoteVideoFrame(const QString& userId, const QImage& frame);
};

}  // namespace velmora::platform
