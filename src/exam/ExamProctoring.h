#pragma once

#include "exam/ExamFeatures.h"
#include "network/uploads/CaptureUploads.h"
#include "runtime/Task.h"
#include "util/facecheck/FaceCheckRules.h"
#include "util/facecheck/FaceDetector.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {

// The exam page's proctoring captures: a face-presence check every 0.3 s on the newest local
// camera frame (at most a second old), a screenshot every 60 s, both into the upload queue and its 1 s pump.
// The detection and every capture and encoding run on the global queue, one face check at a time;
// the counting stays on the main thread.
class ExamProctoring final : public QObject, public ProctoringCaptures {
    Q_OBJECT
public:
    static constexpr Duration kFaceCheckInterval{300};
    static constexpr Duration kScreenshotInterval{60000};

    ExamProctoring(std::unique_ptr<CaptureUploads> uploads, std::shared_ptr<FaceDetector> detector,
                   QObject* parent = nullptr);
    ~ExamProctoring() override;

    // The production captures: reports on their own HTTP client, faces by OpenCV's cascades.
    static std::unique_ptr<ExamProctoring> create(QObject* parent = nullptr);

    void startUploadPump() override;
    void startFaceChecks(LocalFrameSource* frames) override;
    void startScreenshots() override;

    // One face-presence check of the newest frame; nothing when there is no fresh frame (logged
    // once until frames come again) or the previous check is still running.
    void checkFace();
    // One screen capture into the queue, as a screenshot tick does.
    void jieping();

    CaptureUploads& uploads() { return *m_uploads; }
    const QList<FaceFeature>& features() const { return m_features; }
    const FaceCheckWindow& window() const { return m_window; }

private:
    void faceChecked(const QList<FaceFeature>& faces, const QImage& frame);

    std::unique_ptr<CaptureUploads> m_uploads;
    std::shared_ptr<FaceDetector> m_detector;
    LocalFrameSource* m_frames = nullptr;
    bool m_checkInFlight = false;
    bool m_waitingForFrames = false;
    QList<FaceFeature> m_features;
    FaceCheckWindow m_window;
    TaskHandle m_faceChecks;
    TaskHandle m_screenshots;
};

}  // namespace velmora
