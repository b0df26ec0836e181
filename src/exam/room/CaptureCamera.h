#pragma once

#include "exam/DeviceCameraFrames.h"
#include "exam/ExamFeatures.h"

#include <QObject>

namespace velmora {

class RoomController;

// The camera as the captures see it while the exam runs: the room's published frames while the
// room holds the camera, then the device's own camera once the room has let it go (room lost or
// left), so the face checks never run on the last frame of a room that is gone. Main thread.
class CaptureCamera final : public QObject, public LocalFrameSource {
    Q_OBJECT
public:
    explicit CaptureCamera(RoomController& room, QObject* parent = nullptr);

    QImage newestFrame() const override;
    // The device's own camera runs (the room has let the camera go).
    bool ownCameraStarted() const { return m_ownCamera.started(); }

private:
    RoomController& m_room;
    DeviceCameraFrames m_ownCamera;
};

}  // namespace velmora
