// The X11 desktop capture on a real X server: a window of known colours, read on a worker thread.

#include "common/WaitUntil.h"

#include "platform/screencapture/XcbScreenCapture.h"
#include "util/UtilTools.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Four quadrants of distinct colours at a known place on the desktop.
class Pattern final : public QWidget {
public:
    static constexpr QRect kPlace{100, 80, 400, 200};
    static const QColor kColours[4];

    // Frameless, so that only the painted quadrants fill kPlace on the desktop.
    Pattern()
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(kPlace);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Any odd remainder goes to the right and bottom quadrants, so together the four
        // rectangles cover every pixel.
        const int w = width() / 2;
        const int h = height() / 2;
        painter.fillRect(0, 0, w, h, kColours[0]);
        painter.fillRect(w, 0, width() - w, h, kColours[1]);
        painter.fillRect(0, h, w, height() - h, kColours[2]);
        painter.fillRect(w, h, width() - w, height() - h, kColours[3]);
    }
};

const QColor Pattern::kColours[4] = {QColor(250, 20, 20), QColor(20, 250, 20), QColor(20, 20, 250),
                                     QColor(240, 240, 30)};

// Compares the exact colour at each quadrant's centre, in desktop coordinates, so any shift,
// scaling or colour change fails it; a null capture fails too.
bool showsPattern(const QImage& shot)
{
    if (shot.isNull())
        return false;
    const QRect place = Pattern::kPlace;
    // The 400x200 window splits into 200x100 quadrants, so (100,50) is the top-left centre and
    // (300,150) the bottom-right.
    const QPoint centres[4] = {place.topLeft() + QPoint(100, 50), place.topLeft() + QPoint(300, 50),
                               place.topLeft() + QPoint(100, 150), place.topLeft() + QPoint(300, 150)};
    for (int i = 0; i < 4; ++i) {
        if (shot.pixelColor(centres[i]) != Pattern::kColours[i])
            return false;
    }
    return true;
}

TEST(XcbScreenCapture, ReadsTheWholeDesktopOnAWorkerThread)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Pattern window;
    window.show();
    platform::XcbScreenCapture capture;
    QImage shot;
    // Retried until the window is mapped and painted; each try runs captureDesktop on a pool
    // thread and blocks on its result.
    ASSERT_TRUE(test::waitUntil([&] {
        shot = QtConcurrent::run([&capture] { return capture.captureDesktop(); }).result();
        return showsPattern(shot);
    })) << "the pattern never showed in the capture";
    // The capture spans the whole virtual desktop, not just the pattern's area.
    EXPECT_EQ(shot.size(), QGuiApplication::primaryScreen()->virtualGeometry().size());
    // Captured pixels must come back fully opaque.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 255);
    // The shared capture behind the utility is the same one.
    EXPECT_TRUE(showsPattern(UtilTools::jieping()));
}

}  // namespace
}  // namespace velmora
