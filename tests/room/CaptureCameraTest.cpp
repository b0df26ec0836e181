// The camera of the preview and the proctoring captures while the room comes and goes: whenever
// the room does not publish, the camera itself feeds both, from the exam's start to its end; the
// face checks and the suspect pictures never use a frame of a camera that stopped, and the device
// is never open twice.

#include "RoomTestSupport.h"

#include "captures/CaptureTestSupport.h"
#include "common/InlineExecutor.h"
#include "common/LoopbackHttpServer.h"
#include "common/WaitUntil.h"

#include "exam/ExamProctoring.h"
#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "exam/room/VideoRoom.h"
#include "util/facecheck/FakeFaceDetector.h"
#include "widgets/SurfaceVideoView.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

QImage filled(Qt::GlobalColor colour)
{
    QImage frame(320, 180, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

class CaptureCameraTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        Executor::setShared(&executor);
        makeExam({});
    }
    void TearDown() override
    {
        proctoring.reset();
        videoRoom.reset();
        delete side;
        Executor::setShared(nullptr);
        RoomFixture::TearDown();
    }

    // The exam page's room with its side column, and the captures, as the page makes them.
    void makeExam(const ExamSettings& settings)
    {
        proctoring.reset();
        videoRoom.reset();
        delete side;
        // What the exam before asked of the gateway is no longer answered.
        gateway.cancelAll();
        side = new QWidget;
        ExamPageContext c = context(settings);
        c.sideArea = side;
        videoRoom = std::make_unique<VideoRoom>(c, [this] {
            auto made = std::make_unique<platform::FakeRtcEngine>();
            engine = made.get();
            return made;
        });
        proctoring = std::make_unique<ExamProctoring>(
            std::make_unique<CaptureUploads>(std::make_unique<FakeGatewayHandle>(reports)), detector);
    }
    // The page's load: the room is asked in, and the face checks start.
    void startExam()
    {
        videoRoom->initTrtc();
        settle();
        proctoring->startFaceChecks(videoRoom->localFrames());
    }
    void answerCredentials(const QByteArray& reply = kCredentialsOk)
    {
        ASSERT_TRUE(gateway.answer(kCredentials, reply));
        settle();
    }
    // The room joined and the camera handed over: it publishes.
    void join()
    {
        ASSERT_TRUE(engine);
        Q_EMIT engine->enteredRoom();
        settle();
        ASSERT_TRUE(videoRoom->controller().publishing());
        ASSERT_TRUE(engine->frameSink);
    }

    // Runs the exam for the span with a camera delivering 10 frames a second through `deliver`.
    void run(Duration span, const std::function<void()>& deliver = {})
    {
        for (Duration passed{0}; passed < span; passed += 100ms) {
            if (deliver)
                deliver();
            advance(100ms);
        }
    }
    void publish(const QImage& frame)
    {
        engine->frameSink(frame);
        Q_EMIT engine->localPreviewFrame(frame);
    }
    void ownCamera(const QImage& frame) { Q_EMIT devices.cameraFrame(frame); }
    // The suspect pictures queued since the last call, decoded.
    QList<QImage> suspectPictures()
    {
        SeenNotes seen({"cos_uploadByFile"});
        while (proctoring->uploads().waiting() > 0)
            proctoring->uploads().pumpOnce();
        QList<QImage> pictures;
        for (const Notification& note : seen.notes)
            pictures << QImage::fromData(note.object.toByteArray(), "JPEG");
        return pictures;
    }
    SurfaceVideoView* preview() const { return videoRoom->sideView()->myVideoView(); }
    // The preview shows the colour, and 15 faceless checks of it make one suspect picture of it.
    void expectPreviewAndCapturesOn(Qt::GlobalColor colour, const std::function<void()>& deliver)
    {
        const int shownBefore = preview()->framesShown();
        const int checksBefore = detector->calls;
        run(5s, deliver);
        EXPECT_GE(preview()->framesShown(), shownBefore + 40);
        EXPECT_EQ(preview()->frame().pixelColor(10, 10), QColor(colour)) << "the preview froze";
        EXPECT_GE(detector->calls, checksBefore + 15);
        const QList<QImage> pictures = suspectPictures();
        ASSERT_EQ(pictures.size(), 1);
        const QColor seen = pictures[0].pixelColor(320, 180);
        const QColor wanted(colour);
        EXPECT_LT(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green())
                      + std::abs(seen.blue() - wanted.blue()),
                  60)
            << seen.name().toStdString();
    }

    InlineExecutor executor;
    std::shared_ptr<FakeFaceDetector> detector = std::make_shared<FakeFaceDetector>();  // sees no face
    std::shared_ptr<FakeGateway> reports = std::make_shared<FakeGateway>();
    QWidget* side = nullptr;
    std::unique_ptr<VideoRoom> videoRoom;
    std::unique_ptr<ExamProctoring> proctoring;
};

// Whatever keeps the room from publishing, the preview, the face checks and the suspect pictures
// run on the camera itself, from the exam's start on; the failure is logged once.
TEST_F(CaptureCameraTest, TheCameraItselfFeedsPreviewAndCapturesWheneverTheRoomDoesNotPublish)
{
    using platform::RtcEngine;
    struct Case {
        const char* name;
        std::function<void()> failure;
    };
    const Case cases[] = {
        {"credentials request failing", [this] { ASSERT_TRUE(gateway.fail(kCredentials)); }},
        {"media server unreachable at entry",
         [this] {
             answerCredentials();
             Q_EMIT engine->errorOccurred(RtcEngine::RoomLost, QStringLiteral("connection to the media server closed"));
         }},
        {"refused before joining",
         [this] {
             answerCredentials();
             Q_EMIT engine->errorOccurred(RtcEngine::RoomLost, QStringLiteral("media server refused: 403 Unauthorized request"));
         }},
        {"offer refused",
         [this] {
             answerCredentials();
             join();
             publish(filled(Qt::red));
             Q_EMIT engine->errorOccurred(RtcEngine::PublishingFailed,
                                          QStringLiteral("the offer lacks the stream id of media section 1"));
         }},
        {"room lost",
         [this] {
             answerCredentials();
             join();
             run(2s, [this] { publish(filled(Qt::red)); });
             Q_EMIT engine->errorOccurred(RtcEngine::RoomLost, QStringLiteral("connection to the media server closed"));
             Q_EMIT engine->leftRoom();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeExam({});
        startExam();
        // Before any answer, the camera itself.
        EXPECT_TRUE(devices.cameraTestRunning);
        expectPreviewAndCapturesOn(Qt::green, [&] { ownCamera(filled(Qt::green)); });

        c.failure();
        settle();
        EXPECT_FALSE(videoRoom->controller().publishing());
        EXPECT_TRUE(devices.cameraTestRunning);
        suspectPictures();
        expectPreviewAndCapturesOn(Qt::blue, [&] { ownCamera(filled(Qt::blue)); });
        // And so on for the rest of the exam.
        const QImage blue = filled(Qt::blue);
        run(30s, [&] { ownCamera(blue); });
        EXPECT_GE(suspectPictures().size(), 5);
        EXPECT_TRUE(devices.cameraTestRunning);
    }
}

// The device is never open twice: the room publishes only once the captures' camera has closed,
// and takes nothing when it fails before that.
TEST_F(CaptureCameraTest, TheRoomTakesTheCameraOnlyOnceTheCapturesHaveClosedIt)
{
    startExam();
    answerCredentials();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(devices.cameraTestRunning) << "entering, the room has not taken the camera";
    engine->takeCalls();

    Q_EMIT engine->enteredRoom();
    EXPECT_FALSE(devices.cameraTestRunning);
    EXPECT_TRUE(engine->takeCalls().isEmpty()) << "nothing is published before the camera has closed";
    settle();
    EXPECT_TRUE(engine->takeCalls().contains(QStringLiteral("muteLocalVideo 0")));
    EXPECT_FALSE(devices.cameraTestRunning);

    // The room's frames feed the preview and the captures now; the device's late ones are ignored.
    expectPreviewAndCapturesOn(Qt::red, [&] {
        publish(filled(Qt::red));
        ownCamera(filled(Qt::green));
    });

    // A room that fails between the join and the hand-over never gets the camera.
    makeExam({});
    startExam();
    answerCredentials();
    engine->takeCalls();
    Q_EMIT engine->enteredRoom();
    Q_EMIT engine->errorOccurred(platform::RtcEngine::RoomLost, QStringLiteral("session timed out"));
    settle();
    EXPECT_TRUE(engine->takeCalls().isEmpty());
    EXPECT_TRUE(devices.cameraTestRunning);
    expectPreviewAndCapturesOn(Qt::blue, [&] { ownCamera(filled(Qt::blue)); });
}

TEST_F(CaptureCameraTest, ChecksPauseWhenTheRoomsCameraStopsAndGoOnWithTheCameraItself)
{
    struct Case {
        const char* name;
        bool lost;  // else the exam leaves the room
    };
    const Case cases[] = {{"room lost", true}, {"room left", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeExam({});
        startExam();
        answerCredentials();
        join();
        publish(filled(Qt::red));
        settle();

        // 15 faceless checks of the published camera make a suspect picture.
        run(5s, [&] { publish(filled(Qt::red)); });
        QList<QImage> pictures = suspectPictures();
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_GT(pictures[0].pixelColor(320, 180).red(), 200);
        EXPECT_FALSE(devices.cameraTestRunning) << "the room holds the camera";

        if (c.lost)
            Q_EMIT engine->leftRoom();
        else
            videoRoom->reJoinRTC();
        settle();
        EXPECT_TRUE(devices.cameraTestRunning) << "the captures take the camera over";
        advance(1s);
        LocalFrameSource* frames = videoRoom->localFrames();
        EXPECT_TRUE(frames->newestFrame().isNull()) << "a frame a second old is not used";

        // No frame comes (the camera is slow to start, or gone): nothing is checked or captured.
        const int checksBefore = detector->calls;
        run(10s);
        EXPECT_EQ(detector->calls, checksBefore);
        EXPECT_TRUE(suspectPictures().isEmpty());

        // The camera's own frames: the checks go on and capture what it sees now.
        run(5s, [&] { ownCamera(filled(Qt::green)); });
        EXPECT_GE(detector->calls, checksBefore + 15);
        pictures = suspectPictures();
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_GT(pictures[0].pixelColor(320, 180).green(), 200);
        EXPECT_LT(pictures[0].pixelColor(320, 180).red(), 50);
    }
}

// Credentials refused outright: the exam goes on without the room and without a camera.
TEST_F(CaptureCameraTest, RefusedCredentialsLeaveTheExamWithoutCamera)
{
    startExam();
    run(1s, [&] { ownCamera(filled(Qt::green)); });
    EXPECT_GT(preview()->framesShown(), 0);
    answerCredentials(R"({"code":500,"msg":"无权限"})");
    EXPECT_FALSE(devices.cameraTestRunning);
    EXPECT_EQ(engine, nullptr);
    EXPECT_TRUE(preview()->frame().isNull());
    const int checksBefore = detector->calls;
    run(10s, [&] { ownCamera(filled(Qt::green)); });
    EXPECT_EQ(detector->calls, checksBefore);
    videoRoom->reJoinRTC();
    settle();
    EXPECT_FALSE(devices.cameraTestRunning);
}

// The room's credentials from a gateway on loopback, asked over HTTP.
class CredentialsOnLoopbackTest : public CaptureCameraTest {
protected:
    void SetUp() override
    {
        CaptureCameraTest::SetUp();
        ASSERT_TRUE(server.isListening());
        NetRequestClass::setBackend(nullptr);
        DeploymentConfig::setCurrent(SignedGateway::config(server.url(QStringLiteral("/"))));
    }
    LoopbackHttpServer server;
};

// A 200 without a room, user or signature is a failed fetch: asked again with growing delays, and
// meanwhile the camera itself feeds the preview and the captures; the first usable answer enters.
TEST_F(CredentialsOnLoopbackTest, ASuccessThatCannotEnterIsAskedAgainWhileTheCameraFeedsTheCaptures)
{
    const QString path = QStringLiteral("/") + kCredentials;
    QByteArray reply = R"({"code":200,"msg":"成功","data":{"trtc_sdkappid":7,"channelId":"r-9","trtc_sign":""}})";
    server.handle(path, [&reply](const RecordedRequest&) { return ScriptedReply{200, reply}; });
    startExam();
    ASSERT_TRUE(waitUntil([&] { return videoRoom->controller().credentialsRetryPending(); }));
    for (const auto delay : {1s, 2s, 4s}) {
        SCOPED_TRACE(delay.count());
        const qsizetype asked = server.requests(path).size();
        advance(delay - 1ms);
        EXPECT_TRUE(videoRoom->controller().credentialsRetryPending());
        advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return server.requests(path).size() == asked + 1; })) << "not asked again";
        ASSERT_TRUE(waitUntil([&] { return videoRoom->controller().credentialsRetryPending(); }));
    }
    EXPECT_TRUE(toaster.lines().isEmpty());
    EXPECT_EQ(engine, nullptr);
    EXPECT_TRUE(devices.cameraTestRunning);
    expectPreviewAndCapturesOn(Qt::green, [&] { ownCamera(filled(Qt::green)); });

    reply = kCredentialsOk;
    ASSERT_TRUE(waitUntil([&] {
        advance(1s);
        return engine != nullptr;
    }, 30s)) << "the usable answer does not enter";
    EXPECT_EQ(engine->entered.roomId, QStringLiteral("r-9"));
}

TEST_F(CaptureCameraTest, NoCameraFramesWhenTheRoomPublishesNoCamera)
{
    ExamSettings settings;
    settings.firstMonitor = QStringLiteral("0");
    makeExam(settings);
    EXPECT_EQ(videoRoom->localFrames(), nullptr);
    videoRoom->initTrtc();
    settle();
    answerCredentials();
    Q_EMIT engine->errorOccurred(platform::RtcEngine::RoomLost, QStringLiteral("session timed out"));
    videoRoom->reJoinRTC();
    settle();
    EXPECT_FALSE(devices.cameraTestRunning);
}

}  // namespace
}  // namespace velmora::test
