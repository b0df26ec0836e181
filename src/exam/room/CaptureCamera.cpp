#include "exam/room/CaptureCamera.h"

#include "exam/room/RoomController.h"
#include "support/logging/Log.h"

namespace velmora {

CaptureCamera::CaptureCamera(RoomController& room, QObject* parent) : QObject(parent), m_room(room)
{
    connect(&m_room, &RoomController::cameraReleased, this, [this] {
        if (m_ownCamera.started())
            return;
        VLOG_INFO(QStringLiteral("the room let the camera go: the captures run the camera themselves"));
        m_ownCamera.start();
    });
}

QImage CaptureCamera::newestFrame() const
{
    const QImage published = m_room.newestFrame();
    return published.isNull() ? m_ownCamera.newestFrame() : published;
}

}  // namespace velmora
