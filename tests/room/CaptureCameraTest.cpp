// The camera of the proctoring captures while the room comes and goes: the face checks and the
// suspect pictures never use a frame of a camera that stopped.

#include "RoomTestSupport.h"

#include "captures/CaptureTestSupport.h"
#include "common/InlineExecutor.h"

#include "exam/ExamProctoring.h"
#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "exam/room/VideoRoom.h"
#include "platform/devices/FakeDeviceManager.h"
#include "util/facecheck/FakeFaceDetector.h"

#include <QImage>
#include <QWidget>

#include <functional>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

QImage filled(Qt::GlobalColor colour)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

class CaptureCameraTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        Executor::setShared(&executor);
        platform::DeviceManager::setShared(&devices);
        videoRoom = std::make_unique<VideoRoom>(context({}), [this] {
            auto made = std::make_unique<platform::FakeRtcEngine>();
            engine = made.get();
            return made;
        });
        proctoring = std::make_unique<ExamProctoring>(
            std::make_unique<CaptureUploads>(std::make_unique<FakeGatewayHandle>(reports)), detector);
    }
    void TearDown() override
    {
        proctoring.reset();
        videoRoom.reset();
        platform::DeviceManager::setShared(nullptr);
        Executor::setShared(nullptr);
        RoomFixture::TearDown();
    }

    // Runs the exam for the span with the camera delivering 10 frames a second through `deliver`.
    void run(Duration span, const std::function<void()>& deliver = {})
    {
        for (Duration passed{0}; passed < span; passed += 100ms) {
            if (deliver)
                deliver();
            advance(100ms);
        }
    }
    void publish(const QImage& frame) { engine->frameSink(frame); }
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

    InlineExecutor executor;
    platform::FakeDeviceManager devices;
    std::shared_ptr<FakeFaceDetector> detector = std::make_shared<FakeFaceDetector>();  // sees no face
    std::shared_ptr<FakeGateway> reports = std::make_shared<FakeGateway>();
    std::unique_ptr<VideoRoom> videoRoom;
    std::unique_ptr<ExamProctoring> proctoring;
};

TEST_F(CaptureCameraTest, ChecksPauseWhenTheRoomsCameraStopsAndGoOnWithTheCameraItself)
{
    struct Case {
        const char* name;
        bool lost;  // else the exam leaves the room
    };
    const Case cases[] = {{"room lost", true}, {"room left", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        videoRoom->initTrtc();
        settle();
        ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
        settle();
        ASSERT_TRUE(engine && engine->frameSink);
        LocalFrameSource* frames = videoRoom->localFrames();
        ASSERT_NE(frames, nullptr);
        publish(filled(Qt::red));
        settle();
        proctoring->startFaceChecks(frames);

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
        EXPECT_TRUE(frames->newestFrame().isNull()) << "a frame a second old is not used";

        // No frame comes (the camera is slow to start, or gone): nothing is checked or captured.
        const int checksBefore = detector->calls;
        run(10s);
        EXPECT_EQ(detector->calls, checksBefore);
        EXPECT_TRUE(suspectPictures().isEmpty());

        // The camera's own frames: the checks go on and capture what it sees now.
        run(5s, [&] { Q_EMIT devices.cameraFrame(filled(Qt::green)); });
        EXPECT_GE(detector->calls, checksBefore + 15);
        pictures = suspectPictures();
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_GT(pictures[0].pixelColor(320, 180).green(), 200);
        EXPECT_LT(pictures[0].pixelColor(320, 180).red(), 50);
    }
}

TEST_F(CaptureCameraTest, NoCameraFramesWhenTheRoomPublishesNoCamera)
{
    ExamSettings settings;
    settings.firstMonitor = QStringLiteral("0");
    videoRoom = std::make_unique<VideoRoom>(context(settings), [] { return std::make_unique<platform::FakeRtcEngine>(); });
    EXPECT_EQ(videoRoom->localFrames(), nullptr);
    videoRoom->reJoinRTC();
    settle();
    EXPECT_FALSE(devices.cameraTestRunning);
}

}  // namespace
}  // namespace velmora::test
