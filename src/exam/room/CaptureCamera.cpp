#include "exam/room/CaptureCamera.h"

#include "support/logging/Log.h"

namespace velmora {

CaptureCamera::CaptureCamera(const LocalFrameSource& published, QObject* parent)
    : QObject(parent), m_published(published)
{
    connect(&m_ownCamera, &DeviceCameraFrames::frame, this, &CaptureCamera::ownFrame);
}

void CaptureCamera::start()
{
    if (m_holder != Holder::Nobody)
        return;
    m_holder = Holder::Own;
    m_ownCamera.start();
}

void CaptureCamera::handToRoom(std::function<void()> free)
{
    if (m_holder == Holder::Stopped || m_holder == Holder::Room)
        return;
    m_holder = Holder::Room;
    VLOG_INFO(QStringLiteral("the room takes the camera over from the captures"));
    // A start (takeBack) before the device has closed calls the hand-over off.
    m_ownCamera.stop(std::move(free));
}

void CaptureCamera::takeBack()
{
    if (m_holder == Holder::Stopped || m_holder == Holder::Own)
        return;
    m_holder = Holder::Own;
    m_ownCamera.start();
}

void CaptureCamera::stop()
{
    m_holder = Holder::Stopped;
    m_ownCamera.stop();
}

QImage CaptureCamera::newestFrame() const
{
    // Once the room has let the camera go, its last frames are no longer the camera's.
    return m_holder == Holder::Own ? m_ownCamera.newestFrame() : m_published.newestFrame();
}

}  // namespace velmora
