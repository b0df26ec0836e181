#include "platform/rtc/JanusRtcEngine.h"

#include "platform/rtc/JanusClient.h"

namespace velmora::platform {

JanusRtcEngine::JanusRtcEngine(JanusEngineOptions options, QObject* parent)
    : RtcEngine(parent), m_client(new JanusClient(std::move(options)))
{
    m_thread.setObjectName(QStringLiteral("room media"));
    m_client->moveToThread(&m_thread);
    // The worker's signals cross to the main thread; they end with this object.
    connect(m_client, &JanusClient::enteredRoom, this, &RtcEngine::enteredRoom, Qt::QueuedConnection);
    // What remote users publish is kept as their signals reach this thread, so a receiver asking
    // it hears the same as the signals have said.
    connect(m_client, &JanusClient::leftRoom, this, [this] {
        m_remoteMedia.clear();
        Q_EMIT leftRoom();
    }, Qt::QueuedConnection);
    connect(m_client, &JanusClient::remoteUserEntered, this, &RtcEngine::remoteUserEntered, Qt::QueuedConnection);
    connect(m_client, &JanusClient::remoteUserLeft, this, [this](const QString& userId) {
        m_remoteMedia.remove(userId);
        Q_EMIT remoteUserLeft(userId);
    }, Qt::QueuedConnection);
    connect(m_client, &JanusClient::userVideoAvailable, this, [this](const QString& userId, bool available) {
        m_remoteMedia[userId].video = available;
        Q_EMIT userVideoAvailable(userId, available);
    }, Qt::QueuedConnection);
    connect(m_client, &JanusClient::userAudioAvailable, this, [this](const QString& userId, bool available) {
        m_remoteMedia[userId].audio = available;
        Q_EMIT userAudioAvailable(userId, available);
    }, Qt::QueuedConnection);
    connect(m_client, &JanusClient::errorOccurred, this, [this](int code, const QString& message) {
        // A lost room ends every publication without a signal of its own.
        if (code == RoomLost)
            m_remoteMedia.clear();
        Q_EMIT errorOccurred(code, message);
    }, Qt::QueuedConnection);
    connect(m_client, &JanusClient::localPreviewFrame, this, &RtcEngine::localPreviewFrame, Qt::QueuedConnection);
    connect(m_client, &JanusClient::remoteVideoFrame, this, &RtcEngine::remoteVideoFrame, Qt::QueuedConnection);
    m_thread.start();
}

JanusRtcEngine::~JanusRtcEngine()
{
    disconnect(m_client, nullptr, this, nullptr);
    JanusClient* client = m_client;
    QMetaObject::invokeMethod(
        client,
        [client] {
            client->leaveRoom();
            delete client;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

template <typename Fn>
void JanusRtcEngine::onClient(Fn fn)
{
    JanusClient* client = m_client;
    QMetaObject::invokeMethod(client, [client, fn = std::move(fn)] { fn(*client); }, Qt::QueuedConnection);
}

void JanusRtcEngine::enterRoom(const RtcRoomParams& params)
{
    onClient([params](JanusClient& c) { c.enterRoom(params); });
}

void JanusRtcEngine::leaveRoom()
{
    onClient([](JanusClient& c) { c.leaveRoom(); });
}

void JanusRtcEngine::setVideoEncoderParam(const RtcVideoEncoderParam& param)
{
    onClient([param](JanusClient& c) { c.setEncoder(param); });
}

void JanusRtcEngine::startLocalAudio()
{
    // The microphone is part of what is published; muteLocalAudio decides whether it is heard.
}

void JanusRtcEngine::muteLocalAudio(bool mute)
{
    onClient([mute](JanusClient& c) { c.muteLocalAudio(mute); });
}

void JanusRtcEngine::muteLocalVideo(bool mute)
{
    onClient([mute](JanusClient& c) { c.muteLocalVideo(mute); });
}

void JanusRtcEngine::startLocalPreview()
{
    onClient([](JanusClient& c) { c.startLocalPreview(); });
}

void JanusRtcEngine::setWatermark(const QImage& image, const QRectF& rect)
{
    onClient([image, rect](JanusClient& c) { c.setWatermark(image, rect); });
}

void JanusRtcEngine::setLocalFrameSink(FrameSink sink)
{
    // Direct: the caller relies on the old sink being done with when this returns.
    m_client->setLocalFrameSink(std::move(sink));
}

void JanusRtcEngine::muteRemoteAudio(const QString& userId, bool mute)
{
    onClient([userId, mute](JanusClient& c) { c.wantRemoteAudio(userId, !mute); });
}

void JanusRtcEngine::muteRemoteVideoStream(const QString& userId, int stream, bool mute)
{
    if (stream != MainStream)
        return;
    onClient([userId, mute](JanusClient& c) { c.wantRemoteVideo(userId, !mute); });
}

void JanusRtcEngine::startRemoteView(const QString& userId, int stream)
{
    muteRemoteVideoStream(userId, stream, false);
}

}  // namespace velmora::platform
