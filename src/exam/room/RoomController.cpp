#include "exam/room/RoomController.h"

#include "models/ExamBaseInfoModel.h"
#include "network/messaging/ChannelCommand.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

#include <QJsonDocument>
#include <QPointer>

using namespace std::chrono_literals;

namespace velmora {
namespace {

const QString kCredentialsPath = QStringLiteral("examinee/api/trtc/auth");
constexpr Duration kWatermarkDelay = 100ms;
constexpr Duration kWatermarkInterval = 800ms;
constexpr double kQrSize = 188;

}  // namespace

RoomController::RoomController(ExamPageContext context, EngineFactory engineFactory, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_engineFactory(std::move(engineFactory)),
      m_trtcModel(m_context.room),
      m_hand({m_context.messaging, [this] { return m_trtcModel; }}, [this](bool raised) { showRaiseHand(raised); }),
      m_pairing([this] { return examType(); }, [this](const QString& code) { pairingCodeArrived(code); }),
      m_link({[this] { return m_engine.get(); },
              [this](const QString& userId) { return fetchSessionOfUid(userId.toULongLong()) != nullptr; },
              [this] { m_hand.reportLink(); }, [this] { return examType(); }})
{
    m_state.previewShown = firstMonitor() == QStringLiteral("1");
    m_state.redShown = secondMonitor() == QStringLiteral("1");
    m_state.handShown = helpEnabled();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_hangUpObserver = center.addObserver(QStringLiteral("user_hang_up"), [this](const Notification&) { userHangUp(); }, this);
    m_hideFourObserver = center.addObserver(QStringLiteral("hideFourView"), [this](const Notification&) { hideFourView(); }, this);
    m_refreshObserver = center.addObserver(QStringLiteral("refreshQrClick"), [this](const Notification&) { initData(); }, this);
    m_messageObserver = center.addObserver(
        QStringLiteral("user_recevied_message_interview"),
        [this](const Notification& n) {
            const auto command = n.object.value<ChannelCommand>();
            if (command.cmd == QStringLiteral("linkmic"))
                linkMicRequested(command);
        },
        this);

    connect(&m_link, &LinkMic::connected, this, [this] {
        showRaiseHand(false);
        m_state.linkPanelOpen = true;
        changed();
    });
    connect(&m_link, &LinkMic::hungUp, this, [this] {
        m_state.linkPanelOpen = false;
        changed();
    });
    connect(&m_link, &LinkMic::videoOffChanged, this, [this](bool off) {
        m_state.linkVideoOff = off;
        changed();
    });
    // While the room does not publish, the preview shows the captures' camera: the same pictures.
    connect(&m_camera, &CaptureCamera::ownFrame, this, &RoomController::localPreviewFrame);
}

RoomController::~RoomController()
{
    if (m_engine) {
        // The media thread must not reach this object once it is going.
        m_engine->setLocalFrameSink({});
        m_engine->disconnect(this);
    }
}

QString RoomController::firstMonitor() const
{
    const auto& info = m_context.exam ? m_context.exam->examInfoModel : nullptr;
    return info ? info->firstMonitor : QString();
}

QString RoomController::secondMonitor() const
{
    const auto& info = m_context.exam ? m_context.exam->examInfoModel : nullptr;
    return info ? info->secondMonitor : QString();
}

QString RoomController::examType() const
{
    return m_context.paper ? m_context.paper->type : QString();
}

bool RoomController::publishesCamera() const
{
    return firstMonitor() != QStringLiteral("0");
}

LocalFrameSource* RoomController::localFrames()
{
    return publishesCamera() ? &m_camera : nullptr;
}

bool RoomController::helpEnabled() const
{
    const auto& info = m_context.exam ? m_context.exam->examInfoModel : nullptr;
    return !info || info->enableHelp != QStringLiteral("0");
}

// --- credentials and entry ---

void RoomController::initTrtc()
{
    if (m_ended)
        return;
    // The camera runs from the exam's start, whatever becomes of the room.
    if (publishesCamera())
        m_camera.start();
    fetchCredentials();
}

void RoomController::fetchCredentials()
{
    const QPointer<RoomController> self(this);
    UtilTools::getTimestamp([self](const QString& t) {
        if (!self || self->m_ended)
            return;
        NetRequestClass::NetRequestGET(
            UtilTools::formatUrl(kCredentialsPath, {{QStringLiteral("t"), t}}), {},
            [self](const QJsonValue& reply) {
                if (self && !self->m_ended)
                    self->credentialsReplied(reply.toObject());
            },
            {},
            [self](const NetError&) {
                if (self && !self->m_ended)
                    self->credentialsFailed();
            });
    });
}

void RoomController::credentialsFailed()
{
    // Retried without end, but spaced out so a gateway that is down is not hammered.
    m_credentialsRetry = Scheduler::shared().after(m_credentialsRetryDelay.next(), this, [this] { fetchCredentials(); });
}

void RoomController::credentialsReplied(const QJsonObject& reply)
{
    const bool success = json::integerOr(reply, QStringLiteral("code")) == 200;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    const std::shared_ptr<TRTCModel> model = TRTCModel::modelWithDict(data.toObject());
    // A success that names no room, user or signature cannot enter: a failed fetch, asked again
    // like one the network lost, while the camera goes on feeding the preview and the captures.
    if (success && (!data.isObject() || model->channelId.isEmpty() || model->user_id.isEmpty()
                    || model->trtc_sign.isEmpty())) {
        VLOG_WARN(QStringLiteral("room credentials: code 200 without a room, user or signature; asked again in %1 s")
                      .arg(std::chrono::duration<double>(m_credentialsRetryDelay.peek()).count()));
        credentialsFailed();
        return;
    }
    m_credentialsRetryDelay.reset();
    if (!success) {
        UtilTools::showOnlyText(reply.value(QStringLiteral("msg")).toString());
        // Refused outright: the exam goes on without the room and without its camera.
        if (!m_engine && publishesCamera()) {
            VLOG_INFO(QStringLiteral("room credentials refused: the exam goes on without the room and the camera"));
            m_camera.stop();
            Q_EMIT localPreviewStopped();
        }
        return;
    }
    if (!model->roomId.isEmpty())
        SystemCacheTools::saveUserDefaultInforByValue(model->roomId, QStringLiteral("roomId"));
    // The page holds the same model object; it sees the new credentials through it.
    if (m_trtcModel)
        *m_trtcModel = *model;
    else
        m_trtcModel = model;
    if (!m_engine) {
        m_engine = m_engineFactory();
        if (!m_engine)
            return;
        connectEngine();
    }
    enterRoom();
}

void RoomController::connectEngine()
{
    platform::RtcEngine* engine = m_engine.get();
    connect(engine, &platform::RtcEngine::enteredRoom, this, [this] {
        if (!publishesCamera() || m_publishing)
            return;
        // The captures let the camera go first: the device is never open twice.
        m_camera.handToRoom([this] { startPublishing(); });
    });
    connect(engine, &platform::RtcEngine::errorOccurred, this, [this](int code, const QString& why) {
        if (code == platform::RtcEngine::SubscriptionFailed)
            return;
        VLOG_WARN(QStringLiteral("room %1: %2%3")
                      .arg(code == platform::RtcEngine::RoomLost ? QStringLiteral("lost") : QStringLiteral("not publishing"),
                           why,
                           publishesCamera() ? QStringLiteral("; the preview and the captures use the camera itself")
                                             : QString()));
        notPublishing();
    });
    connect(engine, &platform::RtcEngine::leftRoom, this, [this] {
        userHangUp();
        notPublishing();
    });
    connect(engine, &platform::RtcEngine::remoteUserEntered, this, &RoomController::remoteUserEntered);
    connect(engine, &platform::RtcEngine::remoteUserLeft, this, &RoomController::remoteUserLeft);
    connect(engine, &platform::RtcEngine::userVideoAvailable, &m_link, &LinkMic::userVideoAvailable);
    connect(engine, &platform::RtcEngine::userAudioAvailable, &m_link, &LinkMic::userAudioAvailable);
    connect(engine, &platform::RtcEngine::localPreviewFrame, this, &RoomController::localPreviewFrame);
    connect(engine, &platform::RtcEngine::remoteVideoFrame, this, [this](const QString& userId, const QImage& frame) {
        if (!m_link.linkedUser().isEmpty() && userId == m_link.linkedUser()) {
            Q_EMIT linkVideoFrame(frame);
            m_link.videoFrameShown();
        }
    });
}

void RoomController::enterRoom()
{
    m_engine->enterRoom({static_cast<quint32>(m_trtcModel->trtc_sdkappid), m_trtcModel->channelId,
                         m_trtcModel->user_id, m_trtcModel->trtc_sign});
    if (m_publishing)
        return;
    // Nothing is published before the room is entered and the camera is the room's (enteredRoom);
    // without first-person monitoring nothing ever is.
    m_engine->muteLocalAudio(true);
    m_engine->muteLocalVideo(true);
}

void RoomController::startPublishing()
{
    if (m_ended || !m_engine || m_publishing)
        return;
    m_publishing = true;
    // The encoder first: unmuting in the room starts publishing with the parameters set by then.
    m_engine->setVideoEncoderParam({640, 360, 600, 15});
    m_engine->muteLocalAudio(false);
    m_engine->muteLocalVideo(false);
    m_engine->startLocalAudio();
    // Called on the media thread: the frame is only handed over to the main thread here.
    m_engine->setLocalFrameSink([this](const QImage& frame) {
        QMetaObject::invokeMethod(this, [this, frame] { m_aiimage.set(frame); }, Qt::QueuedConnection);
    });
    m_engine->startLocalPreview();
    if (!m_watermarkTimer.isActive()) {
        m_watermarkTimer = Scheduler::shared().after(kWatermarkDelay, this, [this] {
            videoAddShuiyin();
            m_watermarkTimer = Scheduler::shared().every(kWatermarkInterval, this, [this] { videoAddShuiyin(); });
        });
    }
}

QString RoomController::watermarkTitle(const QString& paperType, const QString& enableVideoWatermark,
                                       const QString& watermarkContent, const QString& time)
{
    const QString kind = paperType == QStringLiteral("0") ? QStringLiteral("第一视角  正式考试")
                                                          : QStringLiteral("第一视角  模拟考试");
    if (enableVideoWatermark == QStringLiteral("1"))
        return QStringLiteral("%1\n%2\n%3").arg(kind, watermarkContent, time);
    return QStringLiteral("%1\n%2").arg(kind, time);
}

void RoomController::videoAddShuiyin()
{
    if (!m_engine)
        return;
    const auto& info = m_context.exam ? m_context.exam->examInfoModel : nullptr;
    const QString title = watermarkTitle(m_context.paper ? m_context.paper->type : QString(),
                                         info ? info->enableVideoWatermark : QString(),
                                         m_context.exam ? m_context.exam->watermarkContent : QString(),
                                         m_clock ? m_clock() : UtilTools::getCurrentTimes());
    m_engine->setWatermark(UtilTools::shuiyin({{QStringLiteral("title"), title}}), QRectF(0, 0, 0.5, 0));
}

void RoomController::notPublishing()
{
    m_publishing = false;
    if (publishesCamera())
        m_camera.takeBack();
}

void RoomController::reJoinRTC()
{
    m_ended = true;
    m_credentialsRetry.cancel();
    m_watermarkTimer.cancel();
    m_pairing.stop();
    // A link still open ends as the panel's hang-up ends it, so the invigilator is told before the
    // room goes; a panel is never left up for a link that no longer exists.
    userHangUp();
    m_link.close();
    if (!m_engine) {
        notPublishing();
        return;
    }
    m_engine->setLocalFrameSink({});
    m_engine->disconnect(this);
    m_engine->disconnect(&m_link);
    m_engine->leaveRoom();
    // The camera is free once the engine has ended its media; the captures go on with it.
    connect(m_engine.get(), &QObject::destroyed, this, [this] {
        if (m_publishing)
            VLOG_INFO(QStringLiteral("room left: the captures run the camera themselves"));
        notPublishing();
    });
    // Not deleted in place: the call may come from within one of the engine's own signals.
    m_engine.release()->deleteLater();
}

// --- remote users ---

std::shared_ptr<VideoSession> RoomController::fetchSessionOfUid(quint64 uid) const
{
    for (const auto& session : m_videoSessions) {
        if (session->uid == uid)
            return session;
    }
    return nullptr;
}

std::shared_ptr<VideoSession> RoomController::videoSessionOfUid(quint64 uid)
{
    if (auto existing = fetchSessionOfUid(uid))
        return existing;
    m_videoSessions.push_back(VideoSession::initWithUid(uid));
    return m_videoSessions.back();
}

void RoomController::remoteUserEntered(const QString& userId)
{
    if (m_trtcModel && !m_trtcModel->secondId.isEmpty() && userId == m_trtcModel->secondId) {
        secondCameraEntered();
        return;
    }
    videoSessionOfUid(userId.toULongLong());
}

void RoomController::remoteUserLeft(const QString& userId)
{
    if (m_trtcModel && !m_trtcModel->secondId.isEmpty() && userId == m_trtcModel->secondId) {
        secondCameraLeft();
        return;
    }
    if (!m_link.linkedUser().isEmpty() && userId == m_link.linkedUser())
        userHangUp();
}

// --- second camera ---

void RoomController::secondCameraEntered()
{
    m_state.secondAreaShown = false;
    m_state.secondConnectedShown = true;
    hideFourView();
    m_view2sub = true;
    // A code fetch still under way belongs to the pairing that just ended.
    m_pairing.stop();
    m_state.greenShown = true;
    m_state.redShown = false;
    m_engine->muteRemoteAudio(m_trtcModel->secondId, true);
    changed();
}

void RoomController::secondCameraLeft()
{
    m_state.secondAreaShown = true;
    m_state.secondConnectedShown = false;
    showFourView();
    m_view2sub = false;
    m_engine->muteRemoteAudio(m_trtcModel->secondId, true);
    m_state.greenShown = false;
    m_state.redShown = true;
    changed();
    initData();
}

void RoomController::initData()
{
    if (m_ended || m_view2sub || secondMonitor() != QStringLiteral("1"))
        return;
    m_pairing.fetch();
}

void RoomController::pairingCodeArrived(const QString& code)
{
    m_state.secondAreaShown = true;
    m_state.secondConnectedShown = false;
    m_state.qrImage = UtilTools::qrImageForString(code, kQrSize);
    if (!m_isAutoClosed)
        showFourView();
    changed();
}

void RoomController::showFourView()
{
    m_state.pairingPanelOpen = true;
    ++m_state.pairingPanelOpenings;
    const auto& info = m_context.exam ? m_context.exam->examInfoModel : nullptr;
    m_state.pairingCloseShown = !(info && info->loginForceSecond == QStringLiteral("1"));
    m_state.fourViewShown = true;
    changed();
}

void RoomController::hideFourView()
{
    m_state.pairingPanelOpen = false;
    m_isAutoClosed = true;
    m_state.fourViewShown = false;
    changed();
}

// --- link-mic ---

void RoomController::linkMicRequested(const ChannelCommand& command)
{
    // Without first-person monitoring link-mic does not exist: no answer at all.
    if (firstMonitor() != QStringLiteral("1"))
        return;
    m_link.requested(command);
}

void RoomController::userHangUp()
{
    showRaiseHand(false);
    m_link.hangUp();
}

void RoomController::showRaiseHand(bool raised)
{
    // Without help enabled the raise-hand button never shows.
    m_state.handShown = !raised && helpEnabled();
    m_state.handCancelShown = raised;
    changed();
}

}  // namespace velmora
