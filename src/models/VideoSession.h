#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <memory>

namespace velmora {

// One video tile: whose video it shows and the view that hosts it. The exam room creates and
// lays out the view; the record only refers to it, and forgets it when the view is destroyed.
struct VideoSession : std::enable_shared_from_this<VideoSession> {
    quint64 uid = 0;
    QPointer<QObject> hostingView;

    // A tile for that user; the caller gives it its view.
    static std::shared_ptr<VideoSession> initWithUid(quint64 uid);
    // A tile for the signed-in user (the stored "user_id").
    static std::shared_ptr<VideoSession> localSession();

    // Posts "Notification_zoom_click" with this tile as the object.
    void buttonAction();
};

}  // namespace velmora
