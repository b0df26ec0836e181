#pragma once

#include "exam/ExamFeatures.h"
#include "exam/FreshFrame.h"
#include "exam/room/CaptureCamera.h"
#include "exam/room/HandRaiser.h"
#include "exam/room/LinkMic.h"
#include "exam/room/PairingCode.h"
#include "exam/room/RoomViewState.h"
#include "models/VideoSession.h"
#include "platform/rtc/RtcEngine.h"
#include "runtime/NotificationCenter.h"
#include "runtime/RetryDelay.h"
#include "runtime/Task.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

// The exam page's audio/video room without its widgets: room credentials and entry, publishing with
// the watermark, the newest local frame and remote users; the camera for the preview and the
// captures, the second camera's pairing code, link-mic and raise hand through their own classes.
// Main thread only. The widgets draw viewState() and forward their buttons here.
//
// The room is optional for proctoring: whenever it does not publish the camera (before it is
// entered, never entered, failed, lost or left) the preview and the captures run on the camera
// itself, from the exam's start to its end. Only credentials refused outright (a reply other than
// 200) leave the exam without a camera; a 200 without a room, user or signature is asked again.
class RoomController : public QObject, public LocalFrameSource {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<platform::RtcEngine>()>;

    RoomController(ExamPageContext context, EngineFactory engineFactory, QObject* parent = nullptr);
    ~RoomController() override;

    // --- the page's calls ---
    void initTrtc();
    void initData();
    void showFourView();
    void hideFourView();
    void reJoinRTC();
    // A "linkmic" command from the messaging channel (the room observes the channel itself).
    void linkMicRequested(const ChannelCommand& command);
    // Link-mic panel's hang-up button, room left, invigilator gone.
    void userHangUp();

    // --- buttons of the room's own views ---
    void handClick() { m_hand.handClick(); }
    void handCancelClick() { m_hand.handCancelClick(); }

    const RoomViewState& viewState() const { return m_state; }
    bool secondCameraJoined() const { return m_view2sub; }
    bool inRoom() const { return m_engine != nullptr; }
    // The linked invigilator's room user id; empty without a link.
    QString linkedUser() const { return m_link.linkedUser(); }
    const std::vector<std::shared_ptr<VideoSession>>& videoSessions() const { return m_videoSessions; }
    std::shared_ptr<VideoSession> fetchSessionOfUid(quint64 uid) const;
    std::shared_ptr<VideoSession> videoSessionOfUid(quint64 uid);

    // The newest published camera frame, null once none has come for a second.
    QImage newestFrame() const override { return m_aiimage.frame(); }
    // The camera for the captures, published or not; null when the room publishes no camera.
    LocalFrameSource* localFrames();
    // Whether the room publishes the camera now.
    bool publishing() const { return m_publishing; }
    // Whether the credentials are to be asked again after a failed fetch.
    bool credentialsRetryPending() const { return m_credentialsRetry.isActive(); }

    // The watermark title for a paper kind ("0" formal), the exam's settings and a time text.
    static QString watermarkTitle(const QString& paperType, const QString& enableVideoWatermark,
                                  const QString& watermarkContent, const QString& time);
    // The room's clock for the watermark; local time unless a test sets it.
    void setClock(std::function<QString()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void viewStateChanged();
    // The picture for the local preview: published while the room publishes, else the camera's own.
    void localPreviewFrame(const QImage& frame);
    // The preview has nothing more to show (the room's credentials were refused).
    void localPreviewStopped();
    // The linked invigilator's video for the link-mic panel.
    void linkVideoFrame(const QImage& frame);

private:
    void fetchCredentials();
    void credentialsReplied(const QJsonObject& reply);
    void credentialsFailed();
    void enterRoom();
    void startPublishing();
    bool publishesCamera() const;
    void notPublishing();
    void videoAddShuiyin();
    void connectEngine();

    void remoteUserEntered(const QString& userId);
    void remoteUserLeft(const QString& userId);
    void secondCameraEntered();
    void secondCameraLeft();

    void pairingCodeArrived(const QString& code);
    void showRaiseHand(bool raised);
    void changed() { Q_EMIT viewStateChanged(); }

    QString firstMonitor() const;
    QString secondMonitor() const;
    bool helpEnabled() const;
    QString examType() const;

    ExamPageContext m_context;
    EngineFactory m_engineFactory;
    std::unique_ptr<platform::RtcEngine> m_engine;
    std::shared_ptr<TRTCModel> m_trtcModel;
    HandRaiser m_hand;
    PairingCode m_pairing;
    LinkMic m_link;
    RoomViewState m_state;
    std::function<QString()> m_clock;
    bool m_ended = false;
    bool m_publishing = false;  // publishing was started and has not ended

    RetryDelay m_credentialsRetryDelay;
    TaskHandle m_credentialsRetry;
    TaskHandle m_watermarkTimer;

    FreshFrame m_aiimage{this};
    CaptureCamera m_camera{*this};
    std::vector<std::shared_ptr<VideoSession>> m_videoSessions;

    bool m_view2sub = false;
    bool m_isAutoClosed = false;

    ObserverToken m_hangUpObserver;
    ObserverToken m_hideFourObserver;
    ObserverToken m_refreshObserver;
    ObserverToken m_messageObserver;
};

}  // namespace velmora
