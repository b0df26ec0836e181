#include "JanusAdmin.h"
#include "JanusRelay.h"
#include "common/SignedGateway.h"
#include "common/WaitUntil.h"
#include "captures/CaptureTestSupport.h"
#include "room/RoomTestSupport.h"
#include "ProgramPaths.h"

#include "LocalJanus.h"
#include "exam/ExamProctoring.h"
#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "exam/room/VideoRoom.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "util/UtilTools.h"
#include "util/facecheck/FakeFaceDetector.h"
#include "widgets/SurfaceVideoView.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

const QString kRoom = QStringLiteral("r-9");
const QString kExaminee = QStringLiteral("1001");
const QString kInvigilator = QStringLiteral("900");
const QString kPhone = QStringLiteral("1001_2");
const QString kTokenSecret = QStringLiteral("janus-room-test-secret");

// A test pattern of one colour, so a drawn watermark stands out.
const QString kBlackCamera = QStringLiteral("videotestsrc is-live=true pattern=black");
const QString kPatternCamera = QStringLiteral("videotestsrc is-live=true pattern=smpte");
const QString kTone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5");

double brightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// The brightness where the colour bars are bright and the room's camera is black (below the
// watermark); -1 without a picture.
double barsArea(const QImage& image)
{
    return image.isNull() ? -1 : brightness(image, QRect(0, image.height() / 2, 160, 40));
}

struct Received {
    int frames = 0;
    QImage last;
    QElapsedTimer sinceLast;  // started at each frame
};

class JanusRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1"))
            GTEST_SKIP() << "needs the private network namespace of scripts/in-media-netns (root)";
        janus = std::make_unique<tools::LocalJanus>(tools::LocalJanus::Options{
            .address = QStringLiteral("127.0.0.2"), .port = 8188, .rooms = {kRoom}, .tokenSecret = kTokenSecret, .adminPort = 7188});
        ASSERT_TRUE(janus->start()) << janus->output().right(3000).toStdString();
    }
    void TearDown() override
    {
        if (HasFailure() && janus)
            std::cerr << janus->output().right(4000).toStdString() << std::endl;
    }

    std::unique_ptr<platform::JanusRtcEngine> engine(const QString& camera, const QString& audioSink = QStringLiteral("fakesink sync=false"),
                                                     const QUrl& server = {})
    {
        return std::make_unique<platform::JanusRtcEngine>(
            platform::JanusEngineOptions{server.isEmpty() ? janus->url() : server, camera, kTone, audioSink});
    }
    platform::RtcRoomParams params(const QString& user) const
    {
        return {1400000001, kRoom, user, janus->token(QDateTime::currentSecsSinceEpoch() + 3600)};
    }
    static void publish(platform::RtcEngine& e)
    {
        e.muteLocalAudio(false);
        e.muteLocalVideo(false);
        e.setVideoEncoderParam({640, 360, 600, 15});
    }
    static void count(platform::RtcEngine& e, const QString& user, Received& into)
    {
        QObject::connect(&e, &platform::RtcEngine::remoteVideoFrame, &e, [&into, user](const QString& from, const QImage& f) {
            if (from != user)
                return;
            ++into.frames;
            into.last = f;
            into.sinceLast.start();
        });
    }

    std::unique_ptr<tools::LocalJanus> janus;
};

TEST_F(JanusRoomTest, InvigilatorSeesTheWatermarkedCamera)
{
    // Written on the media thread until the engine is gone, so made before it.
    QImage newestLocal;
    QMutex localMutex;
    auto examinee = engine(kBlackCamera);
    publish(*examinee);
    examinee->setWatermark(UtilTools::shuiyin({{QStringLiteral("title"), QStringLiteral("第一视角  正式考试\n2026")}}),
                           QRectF(0, 0, 0.5, 0));
    examinee->setLocalFrameSink([&](const QImage& f) {
        const QMutexLocker lock(&localMutex);
        newestLocal = f;
    });
    bool entered = false;
    QObject::connect(examinee.get(), &platform::RtcEngine::enteredRoom, [&] { entered = true; });
    examinee->enterRoom(params(kExaminee));
    ASSERT_TRUE(waitUntil([&] { return entered; }, 15s));

    auto invigilator = engine(kPatternCamera);
    invigilator->muteLocalAudio(true);
    invigilator->muteLocalVideo(true);
    QStringList seen;
    bool videoAvailable = false;
    QObject::connect(invigilator.get(), &platform::RtcEngine::remoteUserEntered, [&](const QString& u) { seen << u; });
    QObject::connect(invigilator.get(), &platform::RtcEngine::userVideoAvailable,
                     [&](const QString& u, bool on) { videoAvailable = u == kExaminee && on; });
    Received received;
    count(*invigilator, kExaminee, received);
    invigilator->enterRoom(params(kInvigilator));
    ASSERT_TRUE(waitUntil([&] { return videoAvailable; }, 20s));
    EXPECT_TRUE(seen.contains(kExaminee));
    invigilator->startRemoteView(kExaminee, platform::RtcEngine::MainStream);
    ASSERT_TRUE(waitUntil([&] { return received.frames >= 10; }, 30s)) << received.frames << " frames";
    EXPECT_EQ(received.last.size(), QSize(640, 360));
    // The watermark sits in the top left quarter of an otherwise black picture.
    const double marked = brightness(received.last, QRect(0, 0, 320, 110));
    const double rest = brightness(received.last, QRect(340, 200, 300, 160));
    EXPECT_GT(marked, rest + 5) << marked << " against " << rest;
    EXPECT_LT(rest, 10.0);
    {
        const QMutexLocker lock(&localMutex);
        EXPECT_EQ(newestLocal.size(), QSize(640, 360)) << "the local frames carry what is published";
    }
    // Publishing goes on: more frames keep coming (15 a second; a loaded machine may be slower).
    const int before = received.frames;
    EXPECT_TRUE(waitUntil([&] { return received.frames - before >= 20; }, 20s))
        << received.frames - before << " more frames";
}

TEST_F(JanusRoomTest, LinkMicBringsTheInvigilatorsSoundAndPicture)
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("heard.wav"));
    auto examinee = engine(kBlackCamera, QStringLiteral("wavenc ! filesink location=%1").arg(sound));
    publish(*examinee);
    Received received;
    count(*examinee, kInvigilator, received);
    bool invigilatorVideo = false;
    bool invigilatorAudio = false;
    QObject::connect(examinee.get(), &platform::RtcEngine::userVideoAvailable,
                     [&](const QString& u, bool on) { invigilatorVideo |= u == kInvigilator && on; });
    QObject::connect(examinee.get(), &platform::RtcEngine::userAudioAvailable,
                     [&](const QString& u, bool on) { invigilatorAudio |= u == kInvigilator && on; });
    examinee->enterRoom(params(kExaminee));

    auto invigilator = engine(kPatternCamera);
    publish(*invigilator);
    invigilator->enterRoom(params(kInvigilator));
    ASSERT_TRUE(waitUntil([&] { return invigilatorVideo && invigilatorAudio; }, 20s));

    examinee->muteRemoteAudio(kInvigilator, false);
    examinee->startRemoteView(kInvigilator, platform::RtcEngine::MainStream);
    ASSERT_TRUE(waitUntil([&] { return received.frames >= 10; }, 30s)) << received.frames << " frames";
    EXPECT_EQ(received.last.size(), QSize(640, 360));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(sound).size() > 20000; }, 10s)) << "no sound arrived";

    // Hung up: the invigilator's media stop coming.
    examinee->muteRemoteAudio(kInvigilator, true);
    for (int stream : {0, 1, 2})
        examinee->muteRemoteVideoStream(kInvigilator, stream, true);
    // Frames already on their way may land; then none come (at 15 a second a second is a long gap).
    EXPECT_TRUE(waitUntil([&] { return received.sinceLast.elapsed() >= 1000; }, 15s))
        << "frames kept coming: " << received.frames;
}

bool sentOnHandle(const QJsonObject& message, const QString& request)
{
    return message.value(QStringLiteral("body")).toObject().value(QStringLiteral("request")).toString() == request;
}

// The gateway refuses a request about a subscription: the feed left while the subscription was on
// its way, or the subscription's handle was gone when the answer to its offer came. Only that subscription ends; the examinee
// goes on publishing to whoever watches.
TEST_F(JanusRoomTest, ARefusedSubscriptionLeavesPublishingRunning)
{
    const QString kWatcher = QStringLiteral("901");
    const struct {
        const char* name;
        // The examinee's request about its subscription that is held back,
        const char* held;
        // what happens at the gateway meanwhile,
        std::function<void(JanusRelay&, std::unique_ptr<platform::JanusRtcEngine>& invigilator, qint64 handle)> meanwhile;
        // and the gateway's message to the examinee that shows it has happened;
        std::function<bool(const QJsonObject&)> done;
        // whether the examinee lets the handle go itself meanwhile.
        bool examineeDetaches;
    } cases[] = {
        {"the feed has just left", "join",
         [](JanusRelay&, std::unique_ptr<platform::JanusRtcEngine>& invigilator, qint64) { invigilator.reset(); },
         [&](const QJsonObject& m) {
             const QJsonObject data = m.value(QStringLiteral("plugindata")).toObject().value(QStringLiteral("data")).toObject();
             return data.value(QStringLiteral("leaving")).toVariant().toString() == kInvigilator ||
                    data.value(QStringLiteral("unpublished")).toVariant().toString() == kInvigilator;
         },
         true},
        {"the handle is gone", "start",
         [](JanusRelay& relay, std::unique_ptr<platform::JanusRtcEngine>&, qint64 handle) {
             relay.sendOnSession({{QStringLiteral("janus"), QStringLiteral("detach")}, {QStringLiteral("handle_id"), handle}});
         },
         [](const QJsonObject& m) {
             return m.value(QStringLiteral("janus")).toString() == QStringLiteral("success") &&
                    m.value(QStringLiteral("transaction")).toString().startsWith(QStringLiteral("relay-"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JanusRelay relay(janus->url());
        auto examinee = engine(kBlackCamera, QStringLiteral("fakesink sync=false"), relay.url());
        publish(*examinee);
        bool invigilatorVideo = false;
        bool left = false;
        QList<int> errors;
        QObject::connect(examinee.get(), &platform::RtcEngine::userVideoAvailable,
                         [&](const QString& u, bool on) { invigilatorVideo |= u == kInvigilator && on; });
        QObject::connect(examinee.get(), &platform::RtcEngine::leftRoom, [&] { left = true; });
        QObject::connect(examinee.get(), &platform::RtcEngine::errorOccurred, [&](int code, const QString&) { errors << code; });
        examinee->enterRoom(params(kExaminee));

        auto watcher = engine(kPatternCamera);
        watcher->muteLocalAudio(true);
        watcher->muteLocalVideo(true);
        Received watched;
        count(*watcher, kExaminee, watched);
        bool examineeVideo = false;
        QObject::connect(watcher.get(), &platform::RtcEngine::userVideoAvailable,
                         [&](const QString& u, bool on) { examineeVideo |= u == kExaminee && on; });
        watcher->enterRoom(params(kWatcher));
        ASSERT_TRUE(waitUntil([&] { return examineeVideo; }, 20s));
        watcher->startRemoteView(kExaminee, platform::RtcEngine::MainStream);
        ASSERT_TRUE(waitUntil([&] { return watched.frames >= 5; }, 30s)) << "the examinee is not seen";

        auto invigilator = engine(kPatternCamera);
        publish(*invigilator);
        invigilator->enterRoom(params(kInvigilator));
        ASSERT_TRUE(waitUntil([&] { return invigilatorVideo; }, 20s));
        relay.holdFromClient([&c](const QJsonObject& m) { return sentOnHandle(m, QString::fromLatin1(c.held)); });
        examinee->startRemoteView(kInvigilator, platform::RtcEngine::MainStream);
        ASSERT_TRUE(waitUntil([&] { return relay.holding(); }, 20s)) << "no " << c.held << " for the subscription";
        const qint64 handle = relay.fromClient().last().value(QStringLiteral("handle_id")).toInteger();
        const qsizetype seenBefore = relay.fromGateway().size();
        c.meanwhile(relay, invigilator, handle);
        ASSERT_TRUE(waitUntil([&] {
            const QList<QJsonObject>& seen = relay.fromGateway();
            return std::any_of(seen.begin() + seenBefore, seen.end(), c.done);
        }, 20s));
        // The examinee's detach waits behind the held request until that is answered: sent together,
        // the gateway may carry out the detach first and then drop the request without an answer.
        if (c.examineeDetaches) {
            ASSERT_TRUE(waitUntil([&] {
                const QList<QJsonObject>& sent = relay.fromClient();
                return std::any_of(sent.begin(), sent.end(), [handle](const QJsonObject& m) {
                    return m.value(QStringLiteral("janus")).toString() == QStringLiteral("detach") &&
                           m.value(QStringLiteral("handle_id")).toInteger() == handle;
                });
            }, 20s)) << "the examinee kept the handle of a feed that left";
        }
        const qsizetype beforeAnswer = relay.fromGateway().size();
        relay.releaseFirst();
        ASSERT_TRUE(waitUntil([&] {
            const QList<QJsonObject>& seen = relay.fromGateway();
            return std::any_of(seen.begin() + beforeAnswer, seen.end(), [](const QJsonObject& m) {
                return m.value(QStringLiteral("janus")).toString() == QStringLiteral("error") ||
                       m.value(QStringLiteral("plugindata")).toObject().value(QStringLiteral("data")).toObject().contains(
                           QStringLiteral("error"));
            });
        }, 10s)) << "the gateway did not refuse the request: " << [&] {
            QStringList answered;
            for (qsizetype i = beforeAnswer; i < relay.fromGateway().size(); ++i)
                answered << QString::fromUtf8(QJsonDocument(relay.fromGateway()[i]).toJson(QJsonDocument::Compact));
            return answered.join(QLatin1Char('\n')).toStdString();
        }();
        relay.release();

        const int before = watched.frames;
        EXPECT_TRUE(waitUntil([&] { return watched.frames >= before + 15; }, 10s))
            << "publishing stopped: " << watched.frames - before << " frames after the refusal";
        EXPECT_FALSE(left);
        EXPECT_FALSE(errors.contains(-1)) << "the room was taken as lost";
    }
}

class JanusExamRoomTest : public JanusRoomTest {
protected:
    void SetUp() override
    {
        JanusRoomTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        signedGateway.emplace(SignedGateway::config(QStringLiteral("http://127.0.0.1:9/")), &gateway,
                              QDateTime::currentMSecsSinceEpoch());
        platform::DeviceManager::setShared(&fakeDevices);
    }
    void TearDown() override
    {
        room.reset();
        videoRoom.reset();
        delete side;
        Executor::setShared(nullptr);
        platform::DeviceManager::setShared(nullptr);
        standInDevices.reset();
        signedGateway.reset();
        JanusRoomTest::TearDown();
    }
    // The device layer with its test-pattern camera (colour bars) in place of the fake.
    void useStandInCamera()
    {
        standInDevices = std::make_unique<platform::LinuxDeviceManager>(
            platform::LinuxDeviceManager::Options{.standInDevices = true});
        platform::DeviceManager::setShared(standInDevices.get());
    }
    static ExamPageContext examContext()
    {
        ExamPageContext c;
        c.exam = std::make_shared<ExamBaseModel>();
        c.exam->examInfoModel = std::make_shared<ExamBaseInfoModel>();
        c.exam->examInfoModel->firstMonitor = QStringLiteral("1");
        c.exam->examInfoModel->secondMonitor = QStringLiteral("1");
        c.paper = std::make_shared<ExamBasePapersModel>();
        c.room = std::make_shared<TRTCModel>();
        return c;
    }
    // The exam room on the Janus engine, in the room with credentials the gateway would give.
    void enterExamRoom(const QString& speaker = QStringLiteral("fakesink sync=false"), const QUrl& server = {})
    {
        room = std::make_unique<RoomController>(examContext(), [this, speaker, server] {
            auto made = engine(kBlackCamera, speaker, server);
            examEngine = made.get();
            // Heard here before the room hears it: once a departure is counted, the room has acted on it.
            QObject::connect(made.get(), &platform::RtcEngine::remoteUserLeft, [this](const QString& u) { usersLeft << u; });
            return made;
        });
        room->initTrtc();
        answerCredentials(*room);
    }
    // The same as the exam page makes it: with its views and the captures' camera.
    void enterExamVideoRoom()
    {
        makeExamVideoRoom(janus->url());
        videoRoom->initTrtc();
        answerCredentials(videoRoom->controller());
    }
    void makeExamVideoRoom(const QUrl& server)
    {
        videoRoom.reset();
        delete side;
        side = new QWidget;
        ExamPageContext c = examContext();
        c.sideArea = side;
        roomErrors.clear();
        videoRoom = std::make_unique<VideoRoom>(c, [this, server] {
            auto made = engine(kBlackCamera, QStringLiteral("fakesink sync=false"), server);
            QObject::connect(made.get(), &platform::RtcEngine::errorOccurred,
                             [this](int code, const QString& why) { roomErrors.append({code, why}); });
            return made;
        });
    }
    // Answers the room's credentials request; with `publishing`, waits until the room publishes.
    void answerCredentials(RoomController& entering, const QString& token = {}, bool publishing = true)
    {
        ASSERT_TRUE(waitUntil([&] { return gateway.pending(kCredentials) == 1; }));
        const QJsonObject data{{QStringLiteral("trtc_sign"), token.isEmpty() ? janus->token(QDateTime::currentSecsSinceEpoch() + 3600) : token},
                               {QStringLiteral("trtc_sdkappid"), 1400000001},
                               {QStringLiteral("user_id"), kExaminee},
                               {QStringLiteral("channelId"), kRoom},
                               {QStringLiteral("secondId"), kPhone}};
        gateway.answer(kCredentials,
                       QJsonDocument(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}}).toJson());
        if (publishing) {
            ASSERT_TRUE(waitUntil([&] { return !entering.newestFrame().isNull(); }, 20s)) << "publishing did not start";
        }
    }
    // The captures of the exam page, on a face detector that is told what it sees.
    std::unique_ptr<ExamProctoring> captures(const std::shared_ptr<FakeFaceDetector>& detector)
    {
        // Detection and encoding at once, on the main thread.
        Executor::setShared(&executor);
        return std::make_unique<ExamProctoring>(
            std::make_unique<CaptureUploads>(std::make_unique<FakeGatewayHandle>(std::make_shared<FakeGateway>())),
            detector);
    }
    // The next suspect picture the captures queue, decoded; null when none comes.
    static QImage nextSuspectPicture(ExamProctoring& proctoring)
    {
        if (!waitUntil([&] { return proctoring.uploads().waiting() > 0; }, 30s))
            return {};
        SeenNotes sent({"cos_uploadByFile"});
        proctoring.uploads().pumpOnce();
        return sent.notes.isEmpty() ? QImage() : QImage::fromData(sent.notes[0].object.toByteArray(), "JPEG");
    }
    SurfaceVideoView* preview() const { return videoRoom->sideView()->myVideoView(); }

    QPointer<platform::RtcEngine> examEngine;  // the engine of the room enterExamRoom made
    QList<QPair<int, QString>> roomErrors;  // what the exam room's engine reported
    QStringList usersLeft;                  // who the exam room's engine saw leave, in order
    platform::FakeDeviceManager fakeDevices;
    std::unique_ptr<platform::LinuxDeviceManager> standInDevices;
    InlineExecutor executor;
    QWidget* side = nullptr;
    FakeGateway gateway;
    std::optional<SignedGateway> signedGateway;
    RecordingToaster toaster;
    std::unique_ptr<RoomController> room;
    std::unique_ptr<VideoRoom> videoRoom;
};

TEST_F(JanusExamRoomTest, PhoneJoiningAndLeavingDrivesThePairingPanel)
{
    enterExamRoom();
    room->showFourView();
    auto phone = engine(kPatternCamera);
    publish(*phone);
    phone->enterRoom(params(kPhone));
    ASSERT_TRUE(waitUntil([&] { return room->secondCameraJoined(); }, 20s));
    EXPECT_FALSE(room->viewState().pairingPanelOpen);
    EXPECT_TRUE(room->viewState().greenShown);

    phone.reset();
    ASSERT_TRUE(waitUntil([&] { return !room->secondCameraJoined(); }, 20s));
    EXPECT_TRUE(room->viewState().pairingPanelOpen);
    EXPECT_TRUE(room->viewState().redShown);
}

TEST_F(JanusExamRoomTest, GatewayGoingAwayHangsUpTheLink)
{
    enterExamRoom();
    auto invigilator = engine(kPatternCamera);
    publish(*invigilator);
    invigilator->enterRoom(params(kInvigilator));
    ASSERT_TRUE(waitUntil([&] { return room->fetchSessionOfUid(900) != nullptr; }, 20s));
    PostRecorder sent(QStringLiteral("send_message_to_rtm"));
    NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                             linkmic(QStringLiteral("3"), kInvigilator));
    Received received;
    QObject::connect(room.get(), &RoomController::linkVideoFrame, room.get(), [&](const QImage&) { ++received.frames; });
    ASSERT_TRUE(waitUntil([&] { return room->viewState().linkPanelOpen && received.frames >= 5; }, 30s))
        << "no picture of the invigilator";

    janus->stop();
    ASSERT_TRUE(waitUntil([&] { return !room->viewState().linkPanelOpen; }, 20s));
    const QJsonObject last = sent.frames().last();
    EXPECT_EQ(last.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString(),
              QStringLiteral("linkeoff"));
    room->reJoinRTC();
    waitUntil([] { return false; }, 300ms);
}

// However a link-mic ends, the handle the examinee subscribed to the invigilator on is let go: after
// a few links the gateway holds as many handles as before them.
TEST_F(JanusExamRoomTest, EndedLinksLeaveNoHandleOnTheMediaServer)
{
    enum class End { InvigilatorLeaves, ExamineeHangsUp, ExamineeHangsUpBeforeTheHandleComes };
    const struct {
        const char* what;
        End end;
    } cases[] = {
        {"the invigilator leaves", End::InvigilatorLeaves},
        {"the examinee hangs up", End::ExamineeHangsUp},
        {"the examinee hangs up before the subscription's handle comes", End::ExamineeHangsUpBeforeTheHandleComes},
    };
    constexpr int kLinks = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JanusRelay relay(janus->url());
        enterExamRoom(QStringLiteral("fakesink sync=false"), relay.url());
        if (HasFatalFailure())
            return;
        int linkFrames = 0;
        QObject::connect(room.get(), &RoomController::linkVideoFrame, room.get(), [&](const QImage&) { ++linkFrames; });
        std::unique_ptr<platform::JanusRtcEngine> invigilator;
        bool invigilatorPublishing = false;
        const auto invigilatorEnters = [&] {
            invigilatorPublishing = false;
            invigilator = engine(kPatternCamera);
            QObject::connect(invigilator.get(), &platform::RtcEngine::enteredRoom, [&] { invigilatorPublishing = true; });
            publish(*invigilator);
            invigilator->enterRoom(params(kInvigilator));
            ASSERT_TRUE(waitUntil([&] { return invigilatorPublishing; }, 20s));
        };
        // An invigilator who stays is in the room before the count.
        if (c.end != End::InvigilatorLeaves) {
            invigilatorEnters();
            if (HasFatalFailure())
                return;
        }
        JanusAdmin admin(janus->adminUrl(), janus->adminSecret());
        const std::optional<int> before = admin.handles();
        ASSERT_TRUE(before) << "the Admin API does not answer";

        for (int i = 0; i < kLinks; ++i) {
            SCOPED_TRACE(i);
            if (c.end == End::InvigilatorLeaves) {
                invigilatorEnters();
                if (HasFatalFailure())
                    return;
            }
            const bool holdHandle = c.end == End::ExamineeHangsUpBeforeTheHandleComes;
            if (holdHandle) {
                relay.holdFromClient([](const QJsonObject& m) {
                    return m.value(QStringLiteral("janus")).toString() == QStringLiteral("attach");
                });
            }
            const int framesBefore = linkFrames;
            NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                     linkmic(QStringLiteral("3"), kInvigilator));
            if (holdHandle) {
                ASSERT_TRUE(waitUntil([&] { return relay.holding(); }, 10s)) << "no subscription asked for";
                NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
                relay.release();
                continue;
            }
            ASSERT_TRUE(waitUntil([&] { return room->viewState().linkPanelOpen && linkFrames > framesBefore + 2; }, 30s))
                << "no picture of the invigilator";
            const qsizetype seenLeaving = usersLeft.count(kInvigilator);
            if (c.end == End::InvigilatorLeaves)
                invigilator.reset();
            else
                NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
            ASSERT_TRUE(waitUntil([&] { return !room->viewState().linkPanelOpen; }, 20s));
            // The panel closes as the feed stops; the invigilator's leaving comes after. Only once the
            // examinee has seen them go do they come back: a leaving heard after the next request
            // would end that link as well, as it should.
            if (c.end == End::InvigilatorLeaves) {
                ASSERT_TRUE(waitUntil([&] { return usersLeft.count(kInvigilator) > seenLeaving; }, 20s))
                    << "the examinee did not see the invigilator leave";
            }
        }

        // What the gateway holds settles within moments of the last link's end.
        std::optional<int> after;
        for (QDeadlineTimer settled(10s); !settled.hasExpired() && (after = admin.handles()) != before;)
            waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(after, before) << "handles on the gateway before the links and after them";
        room.reset();
    }
}

// The mid of the media section of the kind in the SDP offer the client sent through the relay.
QString offeredMid(const JanusRelay& relay, const QString& kind)
{
    for (const QJsonObject& sent : relay.fromClient()) {
        const QString sdp = sent.value(QStringLiteral("jsep")).toObject().value(QStringLiteral("sdp")).toString();
        const qsizetype section = sdp.indexOf(QStringLiteral("m=") + kind);
        if (section < 0)
            continue;
        const qsizetype mid = sdp.indexOf(QStringLiteral("a=mid:"), section);
        if (mid < 0)
            continue;
        const qsizetype end = sdp.indexOf(QLatin1Char('\r'), mid);
        return sdp.mid(mid + 6, end - mid - 6).trimmed();
    }
    return {};
}

// The invigilator turns the camera off (the room's moderator mutes its video on the gateway) and
// goes on talking: the link stays, with the video-off picture; once the sound is muted too the
// examinee hangs up. Whether the invigilator published before the request, so that no availability
// signal comes during the link, or after it.
TEST_F(JanusExamRoomTest, InvigilatorsCameraOffKeepsTheLinkUntilTheSoundStopsToo)
{
    for (const bool publishedFirst : {true, false}) {
        SCOPED_TRACE(publishedFirst ? "published, then the request" : "the request, then published");
        room.reset();
        enterExamRoom();
        if (HasFatalFailure())
            return;
        PostRecorder sent(QStringLiteral("send_message_to_rtm"));
        const auto linkeoffs = [&] {
            int count = 0;
            for (const QJsonObject& f : sent.frames())
                count += f.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString()
                         == QStringLiteral("linkeoff");
            return count;
        };
        int linkFrames = 0;
        QObject::connect(room.get(), &RoomController::linkVideoFrame, room.get(), [&](const QImage&) { ++linkFrames; });
        // The invigilator reaches the gateway through a relay, on whose session the moderator asks.
        JanusRelay relay(janus->url());
        std::unique_ptr<platform::JanusRtcEngine> invigilator;
        const auto publishes = [&] {
            invigilator = engine(kPatternCamera, QStringLiteral("fakesink sync=false"), relay.url());
            publish(*invigilator);
            invigilator->enterRoom(params(kInvigilator));
            ASSERT_TRUE(waitUntil([&] {
                const platform::RtcRemoteMedia media = examEngine->remoteMedia(kInvigilator);
                return media.audio && media.video;
            }, 30s)) << "the examinee does not see the invigilator publish";
        };
        const auto moderate = [&](const QString& kind) {
            const QString mid = offeredMid(relay, kind);
            ASSERT_FALSE(mid.isEmpty()) << "no " << kind.toStdString() << " section offered";
            qint64 handle = 0;
            for (const QJsonObject& m : relay.fromClient()) {
                if (sentOnHandle(m, QStringLiteral("join")))
                    handle = m.value(QStringLiteral("handle_id")).toInteger();
            }
            relay.sendOnSession({{QStringLiteral("janus"), QStringLiteral("message")},
                                 {QStringLiteral("handle_id"), handle},
                                 {QStringLiteral("body"), QJsonObject{{QStringLiteral("request"), QStringLiteral("moderate")},
                                                                      {QStringLiteral("room"), kRoom},
                                                                      {QStringLiteral("id"), kInvigilator},
                                                                      {QStringLiteral("mid"), mid},
                                                                      {QStringLiteral("mute"), true}}}});
        };

        if (publishedFirst) {
            publishes();
            if (HasFatalFailure())
                return;
        }
        NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                 linkmic(QStringLiteral("3"), kInvigilator));
        ASSERT_TRUE(waitUntil([&] { return room->viewState().linkPanelOpen; }, 10s));
        if (!publishedFirst) {
            publishes();
            if (HasFatalFailure())
                return;
        }
        ASSERT_TRUE(waitUntil([&] { return linkFrames >= 5 && !room->viewState().linkVideoOff; }, 30s))
            << "no picture of the invigilator: " << linkFrames << " frames";

        moderate(QStringLiteral("video"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return !examEngine->remoteMedia(kInvigilator).video; }, 20s))
            << "the camera's muting is not seen: " << [&] {
                   QStringList answered;
                   for (const QJsonObject& m : relay.fromGateway())
                       answered << QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)).left(600);
                   return answered.mid(answered.size() - 6).join(QLatin1Char('\n')).toStdString();
               }();
        EXPECT_TRUE(examEngine->remoteMedia(kInvigilator).audio);
        waitUntil([] { return false; }, 500ms);
        EXPECT_TRUE(room->viewState().linkPanelOpen) << "the link ended while the invigilator still talks";
        EXPECT_TRUE(room->viewState().linkVideoOff);
        EXPECT_EQ(room->linkedUser(), kInvigilator);
        EXPECT_EQ(linkeoffs(), 0);

        moderate(QStringLiteral("audio"));
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(waitUntil([&] { return !room->viewState().linkPanelOpen; }, 20s)) << "no hang-up without sound";
        EXPECT_EQ(linkeoffs(), 1);
        EXPECT_TRUE(room->linkedUser().isEmpty());
        room->reJoinRTC();
        waitUntil([] { return false; }, 300ms);
    }
}

// The invigilator tool, as the README starts it, publishes; a link-mic shows its picture on the
// link panel once the panel opens, also where no sound server answers. How soon is measured by
// room_publish_bench; the bound here holds on a loaded machine.
TEST_F(JanusExamRoomTest, LinkMicShowsTheInvigilatorToolsPicture)
{
    QTemporaryDir dir;
    enterExamRoom(QStringLiteral("pulsesink server=unix:%1").arg(dir.filePath(QStringLiteral("no-sound-server"))));
    const QString secretFile = dir.filePath(QStringLiteral("secret"));
    {
        QFile secret(secretFile);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(kTokenSecret.toUtf8());
    }
    // A watcher of its own tells when the tool's picture is published.
    auto watcher = engine(kPatternCamera);
    watcher->muteLocalAudio(true);
    watcher->muteLocalVideo(true);
    bool published = false;
    QObject::connect(watcher.get(), &platform::RtcEngine::userVideoAvailable,
                     [&](const QString& u, bool on) { published |= u == kInvigilator && on; });
    watcher->enterRoom(params(QStringLiteral("901")));

    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VELMORA_INVIGILATOR_PATH),
               {QStringLiteral("--server"), janus->url().toString(), QStringLiteral("--room"), kRoom, QStringLiteral("--user"),
                kInvigilator, QStringLiteral("--publish"), QStringLiteral("--seconds"), QStringLiteral("120"),
                QStringLiteral("--token-secret-file"), secretFile});
    ASSERT_TRUE(tool.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return published && room->fetchSessionOfUid(900) != nullptr; }, 20s))
        << QString::fromUtf8(tool.readAll()).toStdString();

    QImage newest;
    QObject::connect(room.get(), &RoomController::linkVideoFrame, room.get(), [&](const QImage& f) { newest = f; });
    NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                             linkmic(QStringLiteral("3"), kInvigilator));
    ASSERT_TRUE(waitUntil([&] { return room->viewState().linkPanelOpen; }, 5s));
    const auto lit = [&] { return !newest.isNull() && brightness(newest, newest.rect().adjusted(0, 0, -1, -1)) > 40; };
    EXPECT_TRUE(waitUntil(lit, 30s)) << (newest.isNull() ? "no picture" : "a black picture");
    tool.kill();
    tool.waitForFinished(5000);
}

// The media server stops mid-exam: the face checks go on with the camera itself, so a suspect
// picture after the loss shows the camera as it is then, not the last frame published; the preview
// shows the same camera instead of freezing on the last published frame.
TEST_F(JanusExamRoomTest, SuspectPicturesAfterTheLossShowTheCameraNotTheLastPublishedFrame)
{
    // The room publishes a black camera; the device layer's stand-in camera shows colour bars.
    useStandInCamera();
    auto detector = std::make_shared<FakeFaceDetector>();
    detector->setFaces({FaceFeature{QRect(0, 0, 100, 100), true, true, true}});
    const auto proctoring = captures(detector);

    enterExamVideoRoom();
    if (HasFatalFailure())
        return;
    proctoring->startFaceChecks(videoRoom->localFrames());
    ASSERT_TRUE(waitUntil([&] { return detector->calls >= 5; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return barsArea(preview()->frame()) >= 0 && barsArea(preview()->frame()) < 10; }, 10s))
        << "the preview shows the published camera";

    // From the loss on no face is seen: 15 checks after the loss make the next suspect picture.
    janus->stop();
    detector->setFaces({});
    EXPECT_EQ(proctoring->uploads().waiting(), 0);
    const QImage picture = nextSuspectPicture(*proctoring);
    ASSERT_EQ(picture.width(), 640) << "no suspect picture";
    // Below the watermark: black in the published camera, the bright bars in the camera itself.
    EXPECT_GT(barsArea(picture), 100.0);
    const int shown = preview()->framesShown();
    EXPECT_TRUE(waitUntil([&] { return preview()->framesShown() > shown + 10; }, 10s)) << "the preview froze";
    EXPECT_GT(barsArea(preview()->frame()), 100.0);
}

// The room never publishes: the media server cannot be reached, refuses the examinee before the
// join, or refuses the offer. The preview, the face checks and the suspect pictures run on the
// device's own camera from the exam's start, and the device goes on with them.
TEST_F(JanusExamRoomTest, WithoutPublishingTheCameraItselfFeedsPreviewAndCaptures)
{
    useStandInCamera();
    const auto configure = [](const QJsonObject& m) { return sentOnHandle(m, QStringLiteral("configure")); };
    const struct {
        const char* name;
        bool unreachable;
        QString token;  // empty: a valid one
        std::function<void(QJsonObject&)> refuseOffer;
        int error;  // what the engine reports
    } cases[] = {
        {"media server unreachable", true, {}, {}, platform::RtcEngine::RoomLost},
        {"refused before the join", false, QStringLiteral("4102444800,janus,janus.plugin.videoroom:bm90IHNpZ25lZA=="), {},
         platform::RtcEngine::RoomLost},
        {"offer refused by the video room",
         false,
         {},
         [](QJsonObject& m) {
             QJsonObject body = m.value(QStringLiteral("body")).toObject();
             body.insert(QStringLiteral("audio"), QStringLiteral("yes"));
             m.insert(QStringLiteral("body"), body);
         },
         platform::RtcEngine::PublishingFailed},
        {"offer refused by the gateway", false, {},
         [](QJsonObject& m) {
             m.insert(QStringLiteral("jsep"), QJsonObject{{QStringLiteral("type"), QStringLiteral("offer")},
                                                          {QStringLiteral("sdp"), QStringLiteral("v=0\r\n")}});
         },
         platform::RtcEngine::PublishingFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JanusRelay relay(janus->url());
        if (c.refuseOffer)
            relay.rewriteFromClient(configure, c.refuseOffer);
        // Nothing listens on the gateway's address at port 1.
        makeExamVideoRoom(c.unreachable ? QUrl(QStringLiteral("ws://127.0.0.2:1/")) : relay.url());
        auto detector = std::make_shared<FakeFaceDetector>();  // sees no face
        const auto proctoring = captures(detector);
        videoRoom->initTrtc();
        proctoring->startFaceChecks(videoRoom->localFrames());
        answerCredentials(videoRoom->controller(), c.token, false);
        if (HasFatalFailure())
            return;
        if (c.refuseOffer) {
            ASSERT_TRUE(waitUntil([&] { return std::any_of(relay.fromClient().begin(), relay.fromClient().end(), configure); }, 20s))
                << "no offer was made";
        }

        for (int i = 0; i < 2; ++i) {
            const QImage picture = nextSuspectPicture(*proctoring);
            ASSERT_EQ(picture.width(), 640) << "no suspect picture";
            EXPECT_GT(barsArea(picture), 100.0) << "not the camera's bars";
        }
        EXPECT_FALSE(videoRoom->controller().publishing());
        ASSERT_EQ(roomErrors.size(), 1);
        EXPECT_EQ(roomErrors[0].first, c.error) << roomErrors[0].second.toStdString();
        EXPECT_GT(preview()->framesShown(), 20);
        EXPECT_GT(barsArea(preview()->frame()), 100.0);
        videoRoom.reset();
    }
}

}  // namespace
}  // namespace velmora::test
