#pragma once

#include "exam/ExamFeatures.h"

#include <QImage>
#include <QObject>

namespace velmora {

// The newest picture of the device layer's camera, for the face check while no room publishes
// frames of its own. Main thread.
class DeviceCameraFrames final : public QObject, public LocalFrameSource {
    Q_OBJECT
public:
    explicit DeviceCameraFrames(QObject* parent = nullptr);
    // Stops the camera when this object started it.
    ~DeviceCameraFrames() override;

    // Starts the default camera.
    void start();
    QImage newestFrame() const override { return m_newest; }

private:
    QImage m_newest;
    bool m_started = false;
};

}  // namespace velmora
