/*
 * Checks the image helpers. QR images from UtilTools and QrImage must decode back to their text
 * with an external decoder and scale to pure black and white pixels. WatermarkImage builds titles
 * and renders white multi-line text inside a computed rect on a 240 by 85 canvas, or on a given
 * background. The desktop capture must cover the virtual desktop in device pixels. Some tests need
 * the decoder program on PATH, and others a display with a primary screen.
 */
#include "util/QrImage.h"
#include "util/UtilTools.h"
#include "util/WatermarkImage.h"

#include "common/QrDecoding.h"
#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QPainter>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(UtilityQr, DecodesBackToItsText)
{
    // The decoder runs as an external program, so the test stops with an install hint when it
    // cannot be found.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) << "install zbar-tools";
    const QString texts[] = {
        QStringLiteral("https://m.example.com/pair?room=123456&uid=U-42"),
        QStringLiteral("第二视角配对码 7788"),
    };
    for (const QString& text : texts) {
        // The image must come out 160 by 160 in 8-bit grey.
        const QImage image = UtilTools::qrImageForString(text, 160, 40);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(160, 160));
        EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(test::decodeQr(image), text);
    }
}

TEST(UtilityQr, ScalesWithoutSmoothingAndKeepsTheQuietZone)
{
    const QImage generated = QrImage::generate(QStringLiteral("velmora"));
    ASSERT_FALSE(generated.isNull());
    const int w = generated.width();
    ASSERT_EQ(w, generated.height());
    // Version 1 at level H: 21 modules plus the quiet zone on both sides.
    EXPECT_EQ(w, 21 + 2 * QrImage::kQuietZone);

    const double size = 200;
    const QImage scaled = UtilTools::createNonInterpolatedNSImageFormCIImage(generated, size);
    ASSERT_EQ(scaled.size(), QSize(200, 200));
    const double scale = size / w;
    for (int y = 0; y < scaled.height(); ++y) {
        const uchar* line = scaled.constScanLine(y);
        for (int x = 0; x < scaled.width(); ++x) {
            ASSERT_TRUE(line[x] == 0 || line[x] == 255) << "grey pixel at " << x << "," << y;
            // Every output pixel carries the colour of the module it falls in.
            const int mx = std::min(w - 1, static_cast<int>((x + 0.5) / scale));
            const int my = std::min(w - 1, static_cast<int>((y + 0.5) / scale));
            ASSERT_EQ(line[x], generated.pixelColor(mx, my).red()) << x << "," << y;
        }
    }
    // The finder pattern's corner module is dark right after the quiet zone.
    EXPECT_EQ(generated.pixelColor(QrImage::kQuietZone, QrImage::kQuietZone).red(), 0);
    // The pixel just left of it, still in the quiet zone, is white.
    EXPECT_EQ(generated.pixelColor(QrImage::kQuietZone - 1, QrImage::kQuietZone).red(), 255);
}

TEST(UtilityQr, TextThatCannotBeEncodedGivesNoImage)
{
    // An empty text and 4000 bytes, more than the largest QR symbol carries, both give a null
    // image.
    EXPECT_TRUE(UtilTools::qrImageForString(QString(), 100).isNull());
    EXPECT_TRUE(UtilTools::qrImageForString(QString(4000, QLatin1Char('x')), 100).isNull());
}

TEST(UtilityWatermark, TitlesNameThePaperKind)
{
    // "0" names the formal exam and "1" the mock exam. With false the third argument is ignored;
    // with true it becomes its own line between the heading and the last argument.
    EXPECT_EQ(WatermarkImage::title("0", false, "ignored", "T"), QStringLiteral("第一视角  正式考试\nT"));
    EXPECT_EQ(WatermarkImage::title("1", false, {}, "T"), QStringLiteral("第一视角  模拟考试\nT"));
    EXPECT_EQ(WatermarkImage::title("0", true, "考号 001", "T"), QStringLiteral("第一视角  正式考试\n考号 001\nT"));
}

// White text pixels of the image, as a bounding box.
QRect whiteBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) > 200)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(UtilityWatermark, DrawsTheTitleInWhiteInsideItsRect)
{
    const QString twoLines = WatermarkImage::title("0", false, {}, QStringLiteral("2024年12月30日 08:05:09"));
    const QImage image = UtilTools::shuiyin({{QStringLiteral("title"), twoLines}});
    ASSERT_FALSE(image.isNull());
    // With no background the canvas is 240 by 85.
    EXPECT_EQ(image.size(), QSize(240, 85));

    const QRect drawn = whiteBounds(image);
    ASSERT_FALSE(drawn.isEmpty()) << "no text drawn";
    const QRectF rect = WatermarkImage::titleRect(twoLines, image.height());
    // One unit of slack on each side allows for antialiased edges just outside the rect.
    EXPECT_TRUE(rect.adjusted(-1, -1, 1, 1).contains(QRectF(drawn))) << "text outside its rect";
    // Centred in the 85-point box, then raised by 10 points.
    EXPECT_NEAR(rect.center().y(), 85 / 2.0 - 10, 0.5);
    // More than 20 pixels of ink height shows two lines were drawn.
    EXPECT_GT(drawn.height(), 20) << "expected two lines";

    const QImage threeLines = UtilTools::shuiyin(
        {{QStringLiteral("title"), WatermarkImage::title("0", true, QStringLiteral("考场 A"), QStringLiteral("08:05"))}});
    // A third line must make the ink taller.
    EXPECT_GT(whiteBounds(threeLines).height(), drawn.height());

    // Over a camera-dark backdrop, for a look by eye.
    QImage shown(threeLines.size(), QImage::Format_RGB32);
    shown.fill(QColor(0x30, 0x38, 0x40));
    QPainter(&shown).drawImage(0, 0, threeLines);
    shown.save(test::screenshotPath(QStringLiteral("watermark.png")));
}

TEST(UtilityWatermark, EveryTitleLineStartsAtTheLeftEdgeAndFitsTheCanvas)
{
    // The widest digits a clock shows, for both paper kinds, with and without the exam text.
    const QString time = QStringLiteral("2026年12月28日 20:58:58");
    const QString titles[] = {
        WatermarkImage::title("0", false, {}, time),
        WatermarkImage::title("1", false, {}, time),
        WatermarkImage::title("1", true, QStringLiteral("考场 A"), time),
    };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        const QImage image = UtilTools::shuiyin({{QStringLiteral("title"), title}});
        const QRectF rect = WatermarkImage::titleRect(title, image.height());
        EXPECT_TRUE(QRectF(image.rect()).contains(rect)) << "title rect leaves the canvas";

        // Each line's ink begins at the left edge: no part of a line lies outside the canvas.
        QImage dark(image.size(), QImage::Format_RGB32);
        dark.fill(Qt::black);
        // Drawing over black makes transparent areas dark, so only white ink passes whiteBounds;
        // converting back to ARGB32 gives every pixel the full alpha it tests.
        QPainter(&dark).drawImage(0, 0, image);
        const QRect drawn = whiteBounds(dark.convertToFormat(QImage::Format_ARGB32));
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_LE(drawn.left(), 3);
        EXPECT_LT(drawn.right(), image.width() - 1) << "a line runs into the right edge";
    }
}

TEST(UtilityWatermark, BackgroundSetsTheCanvasAndShowsFaintly)
{
    QImage background(300, 100, QImage::Format_ARGB32);
    background.fill(Qt::black);
    // The background fixes the canvas at 300 by 100 instead of 240 by 85.
    const QImage image = WatermarkImage::render(QString(), background);
    EXPECT_EQ(image.size(), QSize(300, 100));
    EXPECT_NEAR(qAlpha(image.pixel(5, 5)), 51, 2);  // 20 % of opaque
}

TEST(UtilityDesktopImage, SpansTheDesktopAndShowsItsWindows)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect desktop = screen->virtualGeometry();
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(desktop);
    window.setStyleSheet(QStringLiteral("background: rgb(200, 30, 40);"));
    window.setAutoFillBackground(true);
    window.show();
    QImage shot;
    // The window shows up asynchronously, so capture is retried until the centre of the shot reads
    // the window's red.
    ASSERT_TRUE(test::waitUntil([&] {
        shot = UtilTools::jieping();
        return !shot.isNull() && shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(200, 30, 40);
    })) << "no capture of the window";
    // The shot is in device pixels: a 1440 by 900 desktop at ratio 2 gives 2880 by 1800.
    EXPECT_EQ(shot.size(), desktop.size() * screen->devicePixelRatio());
}

}  // namespace
}  // namespace velmora
