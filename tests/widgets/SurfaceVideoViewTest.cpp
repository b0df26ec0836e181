/*
 * Checks that SurfaceVideoView draws pictures on its own VideoSurfaceWindow instead of through
 * widget painting. The test builds a window holding a label and the view, then waits for the
 * surface to be exposed. While two pictures are shown and read back from the screen, an
 * application-wide filter counts widget paint events. It then clears the view and offers an empty
 * picture, checking that the surface turns black and the shown-frame count stays at two.
 */
#include "common/WaitUntil.h"

#include "widgets/SurfaceVideoView.h"
#include "widgets/VideoSurfaceWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Counts the paints of every widget, whatever window it is in.
class PaintCounter : public QObject {
public:
    // A filter on qApp sees events for every object, so paints in any window are counted. The
    // destructor removes the filter so later tests do not keep counting.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int widgetPaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++widgetPaints;
        // Returning false passes every event on to its widget; the filter only counts.
        return false;
    }
};

QColor centreOf(VideoSurfaceWindow* surface)
{
    // Reads the surface back from the screen, so the colour is what was presented. A failed grab
    // gives an invalid QColor, which never equals red, blue or black, so the wait simply keeps
    // trying.
    const QImage shown = surface->screen()->grabWindow(surface->winId()).toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// A window holding the view beside other widgets: a new picture is painted on the view's own
// surface, and no widget of the window is painted again for it.
TEST(SurfaceVideoView, ANewPictureRepaintsOnlyItsOwnSurface)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("考试"), &window));
    auto* view = new SurfaceVideoView(&window);
    view->setFixedSize(240, 135);
    layout->addWidget(view);
    window.show();
    VideoSurfaceWindow* surface = view->surface();
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return surface->isExposed(); }, 5s));
    // A predicate that is never true turns this into a plain 200 ms wait. It lets the paints
    // caused by showing the window finish before counting starts.
    test::waitUntil([] { return false; }, 200ms);

    PaintCounter paints;
    QImage red(640, 360, QImage::Format_RGB32);
    red.fill(Qt::red);
    view->showFrame(red);
    EXPECT_TRUE(test::waitUntil([&] { return centreOf(surface) == QColor(Qt::red); }, 5s)) << "the picture is on the surface";
    QImage blue(640, 360, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    view->showFrame(blue);
    EXPECT_TRUE(test::waitUntil([&] { return centreOf(surface) == QColor(Qt::blue); }, 5s)) << "the newest picture replaces it";
    EXPECT_EQ(paints.widgetPaints, 0) << "no widget of the window is painted for a picture";
    EXPECT_EQ(view->framesShown(), 2);

    view->clear();
    EXPECT_TRUE(test::waitUntil([&] { return centreOf(surface) == QColor(Qt::black); }, 5s)) << "empty again";
    view->showFrame(QImage());
    EXPECT_EQ(view->framesShown(), 2) << "an empty picture is not shown";
}

}  // namespace
}  // namespace velmora
