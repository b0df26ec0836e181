#pragma once

#include "models/VideoSession.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

class QWidget;

namespace velmora {

// Arranges video tiles in containers: one tile filling the container with small tiles along its
// top, a vertical stack, or a grid of up to nine 16:9 tiles. Works on geometry: each layout gives
// the frame of every view in its container's coordinates, and apply() puts the views there.
class VideoViewLayouter {
public:
    using Sessions = std::vector<std::shared_ptr<VideoSession>>;

    // The hosting views of the tiles in order, skipping `ignore`, at most `maxCount`.
    static QList<QPointer<QObject>> viewListFromSessions(const Sessions& sessions, int maxCount,
                                                         const VideoSession* ignore = nullptr);

    // Frames for `count` views in a container of `size`.
    static QList<QRectF> layoutFullScreenView(QSizeF size);
    static QList<QRectF> layoutSmallViews(int count);
    static QList<QRectF> layoutGridViews(int count, QSizeF size);   // vertical stack
    static QList<QRectF> layoutGridViews2(int count, QSizeF size);  // 16:9 grid, 1 to 9 views

    // Places the tiles' views into the container: the full-screen tile filling it with two others
    // along its top, or else up to 20 stacked. Views of tiles left out are taken out of it.
    void layoutSessions(const Sessions& sessions, const std::shared_ptr<VideoSession>& fullSession, QWidget* container);
    // Up to 10 small tiles stacked in one container and up to 9 main tiles in a grid in the other.
    void layoutSmallSessions(const Sessions& small, const Sessions& main, QWidget* container, QWidget* mainContainer);

    // The first tile whose view's frame (in its parent's coordinates) holds the point; null if none.
    static std::shared_ptr<VideoSession> responseSessionOfPoint(QPointF point, const Sessions& sessions);

private:
    static void apply(const QList<QPointer<QObject>>& views, const QList<QRectF>& frames, QWidget* container);
    static void removeFromParents(const Sessions& sessions);
};

}  // namespace velmora
