#include "common/WaitUntil.h"
#include "room/RoomTestSupport.h"

#include "LocalJanus.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "util/UtilTools.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

const QString kRoom = QStringLiteral("r-9");
const QString kExaminee = QStringLiteral("1001");
const QString kInvigilator = QStringLiteral("900");
const QString kPhone = QStringLiteral("1001_2");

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
        janus = std::make_unique<tools::LocalJanus>(tools::LocalJanus::Options{QStringLiteral("127.0.0.2"), 8188, {kRoom}, {}});
        ASSERT_TRUE(janus->start()) << janus->output().right(3000).toStdString();
    }
    void TearDown() override
    {
        if (HasFailure() && janus)
            std::cerr << janus->output().right(4000).toStdString() << std::endl;
    }

    std::unique_ptr<platform::JanusRtcEngine> engine(const QString& camera, const QString& audioSink = QStringLiteral("fakesink sync=false"))
    {
        return std::make_unique<platform::JanusRtcEngine>(
            platform::JanusEngineOptions{janus->url(), camera, kTone, audioSink});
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
    auto examinee = engine(kBlackCamera);
    publish(*examinee);
    examinee->setWatermark(UtilTools::shuiyin({{QStringLiteral("title"), QStringLiteral("第一视角  正式考试\n2026")}}),
                           QRectF(0, 0, 0.5, 0));
    QImage newestLocal;
    QMutex localMutex;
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

class JanusExamRoomTest : public JanusRoomTest {
protected:
    void SetUp() override
    {
        JanusRoomTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DeploymentConfig config;
        config.gatewayBase = QStringLiteral("http://127.0.0.1:9/");
        config.signingSalt = QStringLiteral("testslt");
        DeploymentConfig::setCurrent(config);
        UtilTools::settingInitTimeValue(QDateTime::currentMSecsSinceEpoch());
        NetRequestClass::setBackend(&gateway);
    }
    void TearDown() override
    {
        room.reset();
        NetRequestClass::setBackend(nullptr);
        JanusRoomTest::TearDown();
    }
    // The exam room on the Janus engine, in the room with credentials the gateway would give.
    void enterExamRoom()
    {
        ExamPageContext c;
        c.exam = std::make_shared<ExamBaseModel>();
        c.exam->examInfoModel = std::make_shared<ExamBaseInfoModel>();
        c.exam->examInfoModel->firstMonitor = QStringLiteral("1");
        c.exam->examInfoModel->secondMonitor = QStringLiteral("1");
        c.paper = std::make_shared<ExamBasePapersModel>();
        c.room = std::make_shared<TRTCModel>();
        room = std::make_unique<RoomController>(c, [this] { return engine(kBlackCamera); });
        room->initTrtc();
        ASSERT_TRUE(waitUntil([&] { return gateway.open(kCredentials) == 1; }));
        const QJsonObject data{{QStringLiteral("trtc_sign"), janus->token(QDateTime::currentSecsSinceEpoch() + 3600)},
                               {QStringLiteral("trtc_sdkappid"), 1400000001},
                               {QStringLiteral("user_id"), kExaminee},
                               {QStringLiteral("channelId"), kRoom},
                               {QStringLiteral("secondId"), kPhone}};
        gateway.answer(kCredentials,
                       QJsonDocument(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), data}}).toJson());
        ASSERT_TRUE(waitUntil([&] { return !room->newestFrame().isNull(); }, 20s)) << "publishing did not start";
    }

    PathGateway gateway;
    RecordingToaster toaster;
    std::unique_ptr<RoomController> room;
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

}  // namespace
}  // namespace velmora::test
