#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;

namespace velmora::platform {

class MediaPipeline;

// One WebRTC peer connection on GStreamer webrtcbin: either publishing the camera and microphone
// or receiving one remote publisher. Every callback runs on a GStreamer thread; the owner hops.
// When the object is gone no callback runs any more.
class WebRtcPeer {
public:
    struct Callbacks {
        std::function<void(const QString& sdp)> localDescription;  // our offer or our answer
        std::function<void(int mline, const QString& candidate)> candidate;
        std::function<void(const QString& why)> failed;
        std::function<void(const QImage& frame)> videoFrame;       // published or received pictures
        std::function<void(QImage& frame)> decorate;                // draws onto published frames
    };
    struct PublishSettings {
        QString videoSource;
        QString audioSource;
        int width = 640;
        int height = 360;
        int fps = 15;
        int bitrateKbps = 600;
    };

    // Starts publishing; the offer comes once every track has its format. Null when the
    // pipeline cannot be made (reported through failed as well).
    static std::unique_ptr<WebRtcPeer> publisher(const PublishSettings& settings, Callbacks callbacks);
    // Receives the media of an offer: set it with setRemoteDescription, the answer follows.
    static std::unique_ptr<WebRtcPeer> subscriber(const QString& audioSink, Callbacks callbacks);
    ~WebRtcPeer();
    WebRtcPeer(const WebRtcPeer&) = delete;
    WebRtcPeer& operator=(const WebRtcPeer&) = delete;

    void setRemoteDescription(const QString& sdp, bool isOffer);
    void muteAudio(bool mute);
    void muteVideo(bool mute);

    struct State;

private:
    explicit WebRtcPeer(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace velmora::platform
