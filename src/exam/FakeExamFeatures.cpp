/*
 * Supplies exam-page features that only write a log line per start: the page's room and capture
 * calls keep their usual order, but no audio/video room, pairing or capture is run.
 */
#include "exam/FakeExamFeatures.h"

#include "support/logging/Log.h"

namespace velmora {

namespace {

void would(const char* what)
{
    VLOG_INFO(QStringLiteral("exam page: would %1 (features stand-in)").arg(QLatin1String(what)));
}

class LoggingRoom final : public ExamRoom {
public:
    void initTrtc() override { would("enter the audio/video room"); }
    void initData() override { would("fetch the second camera's pairing code"); }
    void showFourView() override { would("open the pairing panel"); }
    // Always false, so the page's three-second check still goes on to initData and logs it.
    bool secondCameraJoined() const override { return false; }
    void reJoinRTC() override { would("leave the audio/video room"); }
    // No frames: startFaceChecks is handed null here.
    LocalFrameSource* localFrames() override { return nullptr; }
};

class LoggingCaptures final : public ProctoringCaptures {
public:
    void startUploadPump() override { would("start the upload pump"); }
    void startFaceChecks(LocalFrameSource*) override { would("start the face-presence checks"); }
    void startScreenshots() override { would("start the screenshots"); }
};

}  // namespace

std::unique_ptr<ExamRoom> FakeExamFeatures::createRoom(const ExamPageContext&)
{
    return std::make_unique<LoggingRoom>();
}

std::unique_ptr<ProctoringCaptures> FakeExamFeatures::createCaptures(const ExamPageContext&)
{
    return std::make_unique<LoggingCaptures>();
}

}  // namespace velmora
