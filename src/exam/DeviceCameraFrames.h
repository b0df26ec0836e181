#pragma once

#include "exam/ExamFeatures.h"
#include "exam/FreshFrame.h"

#include <QObject>

#include <functional>

namespace velmora {

// The newest picture of the device layer's camera, for the captures and the preview while no room
// publishes frames of its own. Main thread.
class DeviceCameraFrames final : public QObject, public LocalFrameSource {
    Q_OBJECT
public:
    explicit DeviceCameraFrames(QObject* parent = nullptr);
    // Stops the camera when this object started it.
    ~DeviceCameraFrames() override;

    // Starts the default camera; its pictures are taken from then on.
    void start();
    // Stops the camera; `closed` runs once the device is closed, unless the camera was started
    // again before.
    void stop(std::function<void()> closed = {});
    bool started() const { return m_started; }
    QImage newestFrame() const override { return m_newest.frame(); }

Q_SIGNALS:
    // Every picture while the camera runs.
    void frame(const QImage& frame);

private:
    FreshFrame m_newest{this};
    bool m_started = false;
    quint64 m_runs = 0;  // starts so far
    QMetaObject::Connection m_frames;
};

}  // namespace velmora
