#pragma once

#include "exam/ExamFeatures.h"
#include "exam/FreshFrame.h"

#include <QObject>

namespace velmora {

// The newest picture of the device layer's camera, for the captures while no room publishes
// frames of its own. Main thread.
class DeviceCameraFrames final : public QObject, public LocalFrameSource {
    Q_OBJECT
public:
    explicit DeviceCameraFrames(QObject* parent = nullptr);
    // Stops the camera when this object started it.
    ~DeviceCameraFrames() override;

    // Starts the default camera; its pictures are taken from then on.
    void start();
    bool started() const { return m_started; }
    QImage newestFrame() const override { return m_newest.frame(); }

private:
    FreshFrame m_newest{this};
    bool m_started = false;
};

}  // namespace velmora
