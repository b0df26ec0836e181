/*
 * Tests VideoViewLayouter's frame arithmetic and its placement of session views. layoutGridViews2
 * gives 16:9 tiles in one, two or three columns, centred vertically with 2 px between rows, and
 * returns nothing for 0 or 10 views. layoutGridViews stacks full-width rows, and layoutSmallViews
 * gives 100 px squares starting at (5, 65), 105 px apart. TileFixture makes sessions whose
 * hostingView is a plain widget, so the tests can check which views the layouter parents into the
 * container.
 */
#include "exam/room/VideoViewLayouter.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

TEST(VideoViewLayouterTest, GridFrames)
{
    const QSizeF size(1600, 900);
    struct Case {
        const char* what;
        int count;
        QList<QRectF> frames;
    };
    // Two views are each 800 wide, so 16:9 gives 450 high, centred at (900 - 450) / 2 = 225.
    const double h2 = 800.0 * 9 / 16;                                   // 450
    // Three views take two rows of 450 plus the 2 px gap, which exceeds 900: (900 - 900 - 2) * 0.5
    // = -1, so the top row starts at y = -1. The value is passed through float so the expected
    // offset carries float precision.
    const double k2 = static_cast<float>((900 - 1600.0 * 9 / 16 - 2) * 0.5);  // -1
    const double w3 = 1600.0 / 3;
    // Three columns: w3 is about 533.33 and h3 is 300; two rows give (900 - 600 - 2) * 0.5 = 149,
    // three rows give -1.
    const double h3 = w3 * 9 / 16;
    const auto k3 = [&](int rows) { return static_cast<double>(static_cast<float>((900 - h3 * rows - 2) * 0.5)); };
    // One view fills all of 1600x900, since 1600 wide at 16:9 is exactly 900.
    const Case cases[] = {
        {"one fills the width, centred", 1, {QRectF(0, 0, 1600, 900)}},
        {"two side by side", 2, {QRectF(0, (900 - h2) / 2, 800, h2), QRectF(800, (900 - h2) / 2, 800, h2)}},
        {"three in two columns", 3, {QRectF(0, k2, 800, h2), QRectF(800, k2, 800, h2), QRectF(0, k2 + h2 + 2, 800, h2)}},
        {"five in three columns", 5,
         {QRectF(0, k3(2), w3, h3), QRectF(w3, k3(2), w3, h3), QRectF(2 * w3, k3(2), w3, h3),
          QRectF(0, k3(2) + h3 + 2, w3, h3), QRectF(w3, k3(2) + h3 + 2, w3, h3)}},
        {"none", 0, {}},
        {"ten are too many", 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VideoViewLayouter::layoutGridViews2(c.count, size), c.frames);
    }
    // Nine is the largest count that is laid out: three rows of three, with the last view in
    // column 2, row 2.
    const QList<QRectF> nine = VideoViewLayouter::layoutGridViews2(9, size);
    ASSERT_EQ(nine.size(), 9);
    EXPECT_EQ(nine[8], QRectF(2 * w3, k3(3) + 2 * (h3 + 2), w3, h3));
}

TEST(VideoViewLayouterTest, StackAndSmallFrames)
{
    EXPECT_EQ(VideoViewLayouter::layoutGridViews(1, QSizeF(300, 600)), QList<QRectF>{QRectF(0, 0, 300, 600)});
    // The gaps here are 3 px and 1 px: a spare height of 3 over one gap, and of 2 over two gaps.
    EXPECT_EQ(VideoViewLayouter::layoutGridViews(2, QSizeF(300, 603)),
              (QList<QRectF>{QRectF(0, 0, 300, 300), QRectF(0, 303, 300, 300)}));
    EXPECT_EQ(VideoViewLayouter::layoutGridViews(3, QSizeF(300, 302)),
              (QList<QRectF>{QRectF(0, 0, 300, 100), QRectF(0, 101, 300, 100), QRectF(0, 202, 300, 100)}));
    EXPECT_TRUE(VideoViewLayouter::layoutGridViews(0, QSizeF(300, 300)).isEmpty());
    EXPECT_EQ(VideoViewLayouter::layoutSmallViews(2),
              (QList<QRectF>{QRectF(5, 65, 100, 100), QRectF(110, 65, 100, 100)}));
}

class TileFixture : public ::testing::Test {
protected:
    VideoViewLayouter::Sessions tiles(int count)
    {
        VideoViewLayouter::Sessions result;
        for (int i = 0; i < count; ++i) {
            auto session = VideoSession::initWithUid(static_cast<quint64>(i + 1));
            views.push_back(std::make_unique<QWidget>());
            session->hostingView = views.back().get();
            result.push_back(session);
        }
        return result;
    }
    // hostingView is held as a QObject pointer and cast back to the widget.
    static QWidget* viewOf(const std::shared_ptr<VideoSession>& s) { return qobject_cast<QWidget*>(s->hostingView.data()); }

    // Declared first so it goes last: the views leave it before it goes.
    QWidget container;
    // Owns every tile's widget; the sessions only point at them.
    std::vector<std::unique_ptr<QWidget>> views;
};

TEST_F(TileFixture, FullScreenTileWithTwoSmallOnes)
{
    container.resize(800, 600);
    const auto sessions = tiles(5);
    VideoViewLayouter layouter;
    // With sessions[2] as the full-screen tile, it takes the whole container, the first two others
    // get small frames, and the rest are not parented into the container.
    layouter.layoutSessions(sessions, sessions[2], &container);
    EXPECT_EQ(viewOf(sessions[2])->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(viewOf(sessions[0])->geometry(), QRect(5, 65, 100, 100));
    EXPECT_EQ(viewOf(sessions[1])->geometry(), QRect(110, 65, 100, 100));
    for (int i : {3, 4})
        EXPECT_NE(viewOf(sessions[i])->parentWidget(), &container);
    // Exactly three direct children: the full-screen view and two small ones.
    EXPECT_EQ(container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3);

    // Laid out again without a full-screen tile: at most 20 stacked, the rest taken out.
    const auto many = tiles(25);
    layouter.layoutSessions(many, nullptr, &container);
    int placed = 0;
    for (const auto& s : many)
        placed += viewOf(s)->parentWidget() == &container;
    // Of 25 sessions laid out without a full-screen tile, 20 are placed in the container.
    EXPECT_EQ(placed, 20);
}

TEST_F(TileFixture, ViewListAndHitTest)
{
    const auto sessions = tiles(4);
    // With a limit of 2 and sessions[0] excluded, the list holds the next two hosting views in
    // order; with no exclusion, a limit of 10 over four sessions returns all four.
    const auto list = VideoViewLayouter::viewListFromSessions(sessions, 2, sessions[0].get());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], sessions[1]->hostingView);
    EXPECT_EQ(list[1], sessions[2]->hostingView);
    EXPECT_EQ(VideoViewLayouter::viewListFromSessions(sessions, 10).size(), 4);

    container.resize(1600, 900);
    VideoViewLayouter layouter;
    // After the small layout, (1000, 700) falls in sessions[3]'s view and (-5, -5) hits no
    // session.
    layouter.layoutSmallSessions({}, sessions, &container, &container);
    EXPECT_EQ(VideoViewLayouter::responseSessionOfPoint(QPointF(1000, 700), sessions), sessions[3]);
    EXPECT_EQ(VideoViewLayouter::responseSessionOfPoint(QPointF(-5, -5), sessions), nullptr);
}

}  // namespace
}  // namespace velmora
