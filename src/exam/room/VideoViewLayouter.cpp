/*
 * Computes frames for video tiles and moves the tiles' hosting widgets into containers to match.
 * Every layout starts by hiding and unparenting the views of all the sessions it is given. It then
 * picks the views to show, capped per layout, and pairs them by index with the frames a layout
 * function returns. apply() reparents and shows them. Views left out stay hidden and without a
 * parent.
 */
#include "exam/room/VideoViewLayouter.h"

#include <QWidget>

#include <cmath>

namespace velmora {
namespace {

// The number of small tiles drawn over a full-screen tile.
constexpr int kFullScreenSmallTiles = 2;
constexpr int kMaxStacked = 20;
constexpr int kMaxSmallStacked = 10;
constexpr int kMaxGrid = 9;
// Small tiles are 100×100 squares, 65 from the top, with 5 between them: the first sits at x 5 and
// the second at x 110.
constexpr double kSmallSide = 100;
constexpr double kSmallTop = 65;
constexpr double kSmallGap = 5;
constexpr double kGridGap = 2;

// A null container counts as 0×0, so the frames are computed against a zero size.
QSizeF sizeOf(const QWidget* container)
{
    return container ? QSizeF(container->size()) : QSizeF(0, 0);
}

}  // namespace

// The cap is tested before the skip, so `ignore` takes no slot. A session with a null view still
// takes a slot, and apply() leaves that slot's frame unused.
QList<QPointer<QObject>> VideoViewLayouter::viewListFromSessions(const Sessions& sessions, int maxCount,
                                                                  const VideoSession* ignore)
{
    QList<QPointer<QObject>> views;
    for (const auto& session : sessions) {
        if (views.size() >= maxCount)
            break;
        if (session.get() != ignore)
            views << session->hostingView;
    }
    return views;
}

QList<QRectF> VideoViewLayouter::layoutFullScreenView(QSizeF size)
{
    return {QRectF(QPointF(0, 0), size)};
}

QList<QRectF> VideoViewLayouter::layoutSmallViews(int count)
{
    QList<QRectF> frames;
    for (int i = 0; i < count; ++i)
        frames << QRectF(kSmallGap + i * (kSmallSide + kSmallGap), kSmallTop, kSmallSide, kSmallSide);
    return frames;
}

// For a height of 300 and 3 views the gap is 1 and each view is (300 − 2) / 3 ≈ 99.33 high, at y
// 0, 100.33 and 200.67. For 2 views it is 148.5 high, at y 0 and 151.5.
QList<QRectF> VideoViewLayouter::layoutGridViews(int count, QSizeF size)
{
    if (count <= 0)
        return {};
    // Two views sit 3 apart, more than two 1 apart; all of equal height.
    const double gap = count == 2 ? 3 : 1;
    const double height = (size.height() - gap * (count - 1)) / count;
    QList<QRectF> frames;
    for (int i = 0; i < count; ++i)
        frames << QRectF(0, i * (height + gap), size.width(), height);
    return frames;
}

// A count of 0 or above kMaxGrid gives no frames. One view spans the width at 16:9 and is centred
// vertically, and two views share the width side by side. Rows are filled left to right with no
// horizontal centring. For 5 views in 900×600 there are 3 columns and 2 rows, each view is
// 300×168.75, and top = (600 − 337.5 − 2) / 2 = 130.25.
QList<QRectF> VideoViewLayouter::layoutGridViews2(int count, QSizeF size)
{
    const double width = size.width();
    const double height = size.height();
    QList<QRectF> frames;
    if (count == 1) {
        const double h = width * 9 / 16;
        frames << QRectF(0, (height - h) / 2, width, h);
    } else if (count == 2) {
        const double w = width * 0.5;
        const double h = w * 9 / 16;
        frames << QRectF(0, (height - h) / 2, w, h) << QRectF(width - w, (height - h) / 2, w, h);
    } else if (count >= 3 && count <= kMaxGrid) {
        const int columns = count <= 4 ? 2 : 3;
        const int rows = count <= 4 ? 2 : (count - 1) / 3 + 1;
        const double w = width / columns;
        const double h = w * 9 / 16;
        // The centring takes one gap off, whatever the number of rows.
        const double top = static_cast<float>((height - h * rows - kGridGap) * 0.5);
        for (int i = 0; i < count; ++i)
            frames << QRectF((i % columns) * w, top + (i / columns) * (h + kGridGap), w, h);
    }
    return frames;
}

// Stops at the shorter of the two lists. Entries that are null or not widgets are skipped, and
// toRect() rounds each frame to whole pixels.
void VideoViewLayouter::apply(const QList<QPointer<QObject>>& views, const QList<QRectF>& frames, QWidget* container)
{
    for (qsizetype i = 0; i < views.size() && i < frames.size(); ++i) {
        auto* view = qobject_cast<QWidget*>(views.at(i).data());
        if (!view)
            continue;
        view->setParent(container);
        view->setGeometry(frames.at(i).toRect());
        view->show();
    }
}

// Once unparented, a view is no longer deleted along with the container, and it stays hidden until
// apply() shows it again.
void VideoViewLayouter::removeFromParents(const Sessions& sessions)
{
    for (const auto& session : sessions) {
        if (auto* view = qobject_cast<QWidget*>(session->hostingView.data())) {
            view->hide();
            view->setParent(nullptr);
        }
    }
}

// All the views are cleared first, so any tile beyond the caps ends up hidden. The small tiles are
// reparented after the full view, so they sit above it among its siblings.
void VideoViewLayouter::layoutSessions(const Sessions& sessions, const std::shared_ptr<VideoSession>& fullSession,
                                       QWidget* container)
{
    removeFromParents(sessions);
    if (fullSession) {
        apply({fullSession->hostingView}, layoutFullScreenView(sizeOf(container)), container);
        const auto small = viewListFromSessions(sessions, kFullScreenSmallTiles, fullSession.get());
        apply(small, layoutSmallViews(static_cast<int>(small.size())), container);
        return;
    }
    const auto stacked = viewListFromSessions(sessions, kMaxStacked);
    apply(stacked, layoutGridViews(static_cast<int>(stacked.size()), sizeOf(container)), container);
}

// A session in both lists ends in mainContainer, because main is cleared and placed last.
void VideoViewLayouter::layoutSmallSessions(const Sessions& small, const Sessions& main, QWidget* container,
                                            QWidget* mainContainer)
{
    removeFromParents(small);
    const auto stacked = viewListFromSessions(small, kMaxSmallStacked);
    apply(stacked, layoutGridViews(static_cast<int>(stacked.size()), sizeOf(container)), container);
    removeFromParents(main);
    const auto grid = viewListFromSessions(main, kMaxGrid);
    apply(grid, layoutGridViews2(static_cast<int>(grid.size()), sizeOf(mainContainer)), mainContainer);
}

// Only geometry is tested, not visibility or parent, so `point` must be in the container's
// coordinates. Where frames overlap, the session earlier in the list wins.
std::shared_ptr<VideoSession> VideoViewLayouter::responseSessionOfPoint(QPointF point, const Sessions& sessions)
{
    for (const auto& session : sessions) {
        const auto* view = qobject_cast<const QWidget*>(session->hostingView.data());
        if (view && QRectF(view->geometry()).contains(point))
            return session;
    }
    return nullptr;
}

}  // namespace velmora
