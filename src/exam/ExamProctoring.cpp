/*
 * Runs the exam page's proctoring captures. A repeating face check sends the newest camera frame
 * to the detector and counts the result in a FaceCheckWindow; a repeating screen capture runs
 * beside it. Suspect frames and screenshots become JPEG ImageModels on the CaptureUploads queue.
 * Detection and encoding run on Executor's background queue, and results come back to the main
 * thread through a QPointer, so they are dropped once the object is gone. Each start call does
 * nothing while its timer is already active.
 */
#include "exam/ExamProctoring.h"

#include "platform/screencapture/ScreenCapture.h"
#include "runtime/Executor.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/CaptureImages.h"
#include "util/UtilTools.h"
#include "util/facecheck/OpenCvFaceDetector.h"

namespace velmora {

namespace {

// The timestamp is taken when the picture is built, after encoding, not when the frame was
// captured.
std::shared_ptr<ImageModel> picture(QByteArray jpeg, const char* type, const char* status)
{
    auto model = ImageModel::modelWithDict();
    model->imgData = std::move(jpeg);
    model->type = QString::fromLatin1(type);
    model->status = QString::fromLatin1(status);
    model->time = QString::number(UtilTools::getNowTimeTimestamp());
    return model;
}

void queueScreenshot(const std::shared_ptr<VideoArray>& queue, const QImage& desktop)
{
    QByteArray jpeg = CaptureImages::jpegAtWidth(desktop, CaptureImages::kScreenshotWidth);
    // A failed encode or an empty capture yields no bytes; it is logged and nothing is queued.
    if (jpeg.isEmpty()) {
        VLOG_WARN(QStringLiteral("screenshot: nothing captured"));
        return;
    }
    queue->addObject(picture(std::move(jpeg), "0", "0"));
}

}  // namespace

ExamProctoring::ExamProctoring(std::unique_ptr<CaptureUploads> uploads, std::shared_ptr<FaceDetector> detector,
                               QObject* parent)
    : QObject(parent), m_uploads(std::move(uploads)), m_detector(std::move(detector))
{
}

std::unique_ptr<ExamProctoring> ExamProctoring::create(QObject* parent)
{
    return std::make_unique<ExamProctoring>(std::make_unique<CaptureUploads>(), std::make_shared<OpenCvFaceDetector>(),
                                            parent);
}

ExamProctoring::~ExamProctoring()
{
    // Cancelling both timers stops later ticks from calling checkFace or jieping.
    m_faceChecks.cancel();
    m_screenshots.cancel();
}

void ExamProctoring::startUploadPump()
{
    m_uploads->startPump();
}

void ExamProctoring::startFaceChecks(LocalFrameSource* frames)
{
    if (m_faceChecks.isActive() || !m_detector)
        return;
    // A detector that cannot see faces would take every check as bad and accuse the examinee.
    if (!m_detector->isReady()) {
        VLOG_ERROR(QStringLiteral("face check not started: the face detector is not ready"));
        return;
    }
    m_frames = frames;
    // One check runs at once, so the first result does not wait a full interval.
    checkFace();
    m_faceChecks = Scheduler::shared().every(kFaceCheckInterval, this, [this] { checkFace(); });
}

void ExamProctoring::startScreenshots()
{
    if (m_screenshots.isActive())
        return;
    m_screenshots = Scheduler::shared().every(kScreenshotInterval, this, [this] { jieping(); });
}

void ExamProctoring::checkFace()
{
    if (m_checkInFlight || !m_frames || !m_detector)
        return;
    const QImage frame = m_frames->newestFrame();
    if (frame.isNull()) {
        // The warning is logged only on the change into waiting, so a stalled camera gives one
        // line, not one every 0.3 s.
        if (!m_waitingForFrames)
            VLOG_WARN(QStringLiteral("face check paused: no camera frame in the last second"));
        m_waitingForFrames = true;
        return;
    }
    if (m_waitingForFrames)
        VLOG_INFO(QStringLiteral("face check resumed: camera frames are coming"));
    m_waitingForFrames = false;
    // Set before the detector is dispatched and cleared in faceChecked, so ticks that arrive
    // meanwhile return early and at most one detection is pending.
    m_checkInFlight = true;
    QPointer<ExamProctoring> self(this);
    // The detector's shared_ptr is copied into the task, so it stays alive during detection even
    // if this object goes.
    Executor::shared().background([self, detector = m_detector, frame] {
        const QList<FaceFeature> faces = detector->featuresInImage(frame);
        Executor::shared().main(self, [self, faces, frame] {
            if (self)
                self->faceChecked(faces, frame);
        });
    });
}

void ExamProctoring::faceChecked(const QList<FaceFeature>& faces, const QImage& frame)
{
    m_checkInFlight = false;
    m_features = faces;
    // record answers Counting until the window reaches a verdict; only a Suspect verdict uploads
    // the frame that completed it, as type "1" with status "2".
    switch (m_window.record(isBadFaceCheck(faces))) {
    case FaceCheckWindow::Outcome::Counting:
        return;
    case FaceCheckWindow::Outcome::Clear:
        VLOG_INFO(QStringLiteral("没有违纪"));
        return;
    case FaceCheckWindow::Outcome::Suspect:
        VLOG_INFO(QStringLiteral("疑似违纪"));
        Executor::shared().background([queue = m_uploads->queue(), frame] {
            QByteArray jpeg = CaptureImages::jpegAtWidth(frame, CaptureImages::kFacePictureWidth);
            if (!jpeg.isEmpty())
                queue->addObject(picture(std::move(jpeg), "1", "2"));
        });
        return;
    }
}

void ExamProctoring::jieping()
{
    platform::ScreenCapture& capture = platform::ScreenCapture::shared();
    // When the capture backend may run off the main thread, both capture and encoding go to the
    // background; otherwise the desktop is captured here and only the encoding moves.
    if (capture.capturesOffMainThread()) {
        Executor::shared().background([&capture, queue = m_uploads->queue()] {
            queueScreenshot(queue, capture.captureDesktop());
        });
        return;
    }
    const QImage desktop = capture.captureDesktop();
    Executor::shared().background([queue = m_uploads->queue(), desktop] { queueScreenshot(queue, desktop); });
}

}  // namespace velmora
