#pragma once

#include "exam/DeviceCameraFrames.h"
#include "exam/ExamFeatures.h"

#include <QObject>

#include <functional>

namespace velmora {

// The camera as the preview and the captures see it while the exam runs: the room's published
// frames while the room publishes, the device's own camera whenever it does not (before the room
// is entered, when it cannot be reached, refuses our offer or is lost or left). The device is never
// open twice: the room is handed the camera only once the device camera has closed, and the room
// closes its camera before it says it has let it go. Main thread.
class CaptureCamera final : public QObject, public LocalFrameSource {
    Q_OBJECT
public:
    // `published`: the room's newest published frame.
    explicit CaptureCamera(const LocalFrameSource& published, QObject* parent = nullptr);

    // The exam starts: the device camera runs until the room takes it. Once only.
    void start();
    // The room is ready to publish: the device camera closes, then `free` runs (not when the
    // room lets the camera go, or the camera stops, first).
    void handToRoom(std::function<void()> free);
    // The room has let the camera go, or never will take it: the device camera runs again.
    void takeBack();
    // No camera for the rest of the exam.
    void stop();

    QImage newestFrame() const override;
    // The device's own camera runs.
    bool ownCameraStarted() const { return m_ownCamera.started(); }

Q_SIGNALS:
    // A picture of the device's own camera, for the preview.
    void ownFrame(const QImage& frame);

private:
    enum class Holder { Nobody, Own, Room, Stopped };

    const LocalFrameSource& m_published;
    DeviceCameraFrames m_ownCamera;
    Holder m_holder = Holder::Nobody;
};

}  // namespace velmora
