// The face-presence check: classification, the window rule, and the check loop of the exam page.

#include "captures/CaptureTestSupport.h"
#include "common/VirtualTime.h"

#include "exam/ExamProctoring.h"
#include "platform/screencapture/FakeScreenCapture.h"
#include "util/CaptureImages.h"
#include "util/facecheck/FaceCheckRules.h"
#include "util/facecheck/FakeFaceDetector.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Outcome = FaceCheckWindow::Outcome;

FaceFeature face(bool left, bool right, bool mouth)
{
    return FaceFeature{QRect(0, 0, 100, 100), left, right, mouth};
}

TEST(FaceCheckRules, ClassifiesTheFacesOfOneCheck)
{
    const FaceFeature complete = face(true, true, true);
    const FaceFeature bare = face(false, false, false);
    struct Row {
        const char* name;
        QList<FaceFeature> faces;
        bool bad;
    };
    const Row rows[] = {
        {"no face", {}, true},
        {"one complete face", {complete}, false},
        {"one face, left eye only", {face(true, false, false)}, false},
        {"one face, right eye only", {face(false, true, false)}, false},
        {"one face, mouth only", {face(false, false, true)}, false},
        {"one face, nothing", {bare}, true},
        {"two complete faces", {complete, complete}, true},
        {"two faces, one eye and mouth each", {face(true, false, true), face(false, true, true)}, true},
        {"two faces, one without a mouth", {complete, face(true, true, false)}, false},
        {"two faces, one bare", {bare, complete}, false},
        {"two bare faces", {bare, bare}, false},
        {"three faces, two complete", {bare, complete, complete}, true},
        {"two faces, eyeless but mouths", {face(false, false, true), face(false, false, true)}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isBadFaceCheck(row.faces), row.bad) << row.name;
}

// Feeds a sequence of checks ('b' bad, 'g' good) and returns the outcomes that ended a window, with
// the 1-based check number at which each ended.
std::vector<std::pair<int, Outcome>> run(FaceCheckWindow& window, const std::string& checks)
{
    std::vector<std::pair<int, Outcome>> ended;
    for (size_t i = 0; i < checks.size(); ++i) {
        const Outcome outcome = window.record(checks[i] == 'b');
        if (outcome != Outcome::Counting)
            ended.emplace_back(int(i + 1), outcome);
    }
    return ended;
}

TEST(FaceCheckRules, WindowEndsSuspectAtFifteenBadOrClearAtTwentyTwoChecks)
{
    using Ends = std::vector<std::pair<int, Outcome>>;
    const std::string b14 = std::string(14, 'b');
    struct Row {
        const char* name;
        std::string checks;
        Ends ends;
    };
    const Row rows[] = {
        {"15 bad in a row", std::string(15, 'b'), {{15, Outcome::Suspect}}},
        {"14 bad and 7 good keep counting", b14 + std::string(7, 'g'), {}},
        {"22nd check good ends clear", b14 + std::string(8, 'g'), {{22, Outcome::Clear}}},
        {"15th bad on the 22nd check is a suspect", b14 + std::string(7, 'g') + "b", {{22, Outcome::Suspect}}},
        {"all good", std::string(44, 'g'), {{22, Outcome::Clear}, {44, Outcome::Clear}}},
        {"windows back to back", std::string(15, 'b') + std::string(22, 'g') + std::string(15, 'b'),
         {{15, Outcome::Suspect}, {37, Outcome::Clear}, {52, Outcome::Suspect}}},
    };
    for (const Row& row : rows) {
        FaceCheckWindow window;
        EXPECT_EQ(run(window, row.checks), row.ends) << row.name;
    }
    FaceCheckWindow window;
    run(window, "bbgb");
    EXPECT_EQ(window.badChecks(), 3);
    EXPECT_EQ(window.checks(), 4);
}

TEST(CaptureImages, ScalesToWidthTruncatingTheHeight)
{
    struct Row {
        QSize source;
        int width;
        QSize scaled;
    };
    const Row rows[] = {
        {{1920, 1080}, 1440, {1440, 810}},
        {{1000, 333}, 640, {640, 213}},
        {{640, 480}, 640, {640, 480}},
        {{0, 480}, 640, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CaptureImages::sizeAtWidth(row.source, row.width), row.scaled) << row.source.width();
        if (row.scaled.isEmpty())
            continue;
        QImage source(row.source, QImage::Format_ARGB32);
        source.fill(QColor(10, 200, 30));
        const QByteArray jpeg = CaptureImages::jpegAtWidth(source, row.width);
        const QImage decoded = QImage::fromData(jpeg, "JPEG");
        EXPECT_EQ(decoded.size(), row.scaled);
        EXPECT_NEAR(decoded.pixelColor(row.scaled.width() / 2, row.scaled.height() / 2).green(), 200, 4);
    }
    EXPECT_TRUE(CaptureImages::jpegAtWidth(QImage(), 640).isEmpty());
}

// Background work waits until the test lets it run; main-thread hops run at once.
class HeldExecutor final : public Executor {
public:
    void background(Task task) override { held.push_back(std::move(task)); }
    void main(const QObject*, Task task) override { task(); }
    void runAll()
    {
        while (!held.empty()) {
            Task task = std::move(held.front());
            held.erase(held.begin());
            task();
        }
    }
    std::vector<Task> held;
};

class FixedFrames final : public LocalFrameSource {
public:
    QImage newestFrame() const override { return frame; }
    QImage frame;
};

class ExamProctoringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Executor::setShared(&executor);
        platform::ScreenCapture::setShared(&screen);
        proctoring = std::make_unique<ExamProctoring>(
            std::make_unique<CaptureUploads>(std::make_unique<test::FakeGatewayHandle>(reports)), detector);
    }
    void TearDown() override { Executor::setShared(nullptr); }

    // Takes every waiting picture out of the queue through the pump.
    QList<Notification> drain()
    {
        test::SeenNotes seen({"cos_uploadByFile"});
        while (proctoring->uploads().waiting() > 0)
            proctoring->uploads().pumpOnce();
        return seen.notes;
    }

    test::VirtualTime time;
    HeldExecutor executor;
    platform::FakeScreenCapture screen;
    std::shared_ptr<FakeFaceDetector> detector = std::make_shared<FakeFaceDetector>();
    std::shared_ptr<test::FakeGateway> reports = std::make_shared<test::FakeGateway>();
    FixedFrames frames;
    std::unique_ptr<ExamProctoring> proctoring;
};

TEST_F(ExamProctoringTest, FifteenFacelessChecksQueueOneSuspectPictureAt640)
{
    frames.frame = QImage(1280, 720, QImage::Format_RGB32);
    frames.frame.fill(Qt::gray);
    proctoring->startFaceChecks(&frames);
    executor.runAll();  // the first check runs at once
    for (int check = 2; check <= 15; ++check) {
        time.scheduler.advance(300ms);
        executor.runAll();
    }
    EXPECT_EQ(detector->calls, 15);
    executor.runAll();
    const QList<Notification> sent = drain();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].userInfo.value("type"), QVariant(QStringLiteral("1")));
    EXPECT_EQ(sent[0].userInfo.value("status"), QVariant(QStringLiteral("2")));
    EXPECT_EQ(sent[0].userInfo.value("cosType"), QVariant(QStringLiteral("aiface")));
    EXPECT_EQ(QImage::fromData(sent[0].object.toByteArray(), "JPEG").size(), QSize(640, 360));
    EXPECT_EQ(proctoring->window().checks(), 0);
}

TEST_F(ExamProctoringTest, OneCheckInFlightAndNoFrameCountsNothing)
{
    proctoring->startFaceChecks(&frames);
    time.scheduler.advance(900ms);
    EXPECT_TRUE(executor.held.empty());  // no frame yet
    frames.frame = QImage(640, 480, QImage::Format_RGB32);
    time.scheduler.advance(300ms);
    time.scheduler.advance(300ms);
    time.scheduler.advance(300ms);
    EXPECT_EQ(executor.held.size(), 1u);  // the ticks while it runs are skipped
    executor.runAll();
    EXPECT_EQ(proctoring->window().checks(), 1);
    time.scheduler.advance(300ms);
    EXPECT_EQ(executor.held.size(), 1u);
}

TEST_F(ExamProctoringTest, NoFaceChecksWithoutAWorkingDetector)
{
    detector->ready = false;
    frames.frame = QImage(640, 480, QImage::Format_RGB32);
    proctoring->startFaceChecks(&frames);
    time.scheduler.advance(10s);
    executor.runAll();
    EXPECT_EQ(detector->calls, 0);
    EXPECT_EQ(proctoring->uploads().waiting(), 0);
}

TEST_F(ExamProctoringTest, ScreenshotEverySixtySecondsAt1440)
{
    screen.desktop = QImage(1920, 1080, QImage::Format_RGB32);
    screen.desktop.fill(Qt::darkBlue);
    proctoring->startScreenshots();
    proctoring->startScreenshots();
    time.scheduler.advance(59999ms);
    executor.runAll();
    EXPECT_EQ(screen.captures(), 0);
    time.scheduler.advance(1ms);
    executor.runAll();
    time.scheduler.advance(60s);
    executor.runAll();
    EXPECT_EQ(screen.captures(), 2);
    const QList<Notification> sent = drain();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].userInfo.value("cosType"), QVariant(QStringLiteral("screeshot")));
    EXPECT_EQ(sent[0].userInfo.value("type"), QVariant(QStringLiteral("0")));
    EXPECT_EQ(sent[0].userInfo.value("status"), QVariant(QStringLiteral("0")));
    EXPECT_EQ(QImage::fromData(sent[0].object.toByteArray(), "JPEG").size(), QSize(1440, 810));
}

}  // namespace
}  // namespace velmora
