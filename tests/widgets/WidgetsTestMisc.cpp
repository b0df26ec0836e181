/*
 * Tests assorted widget helpers. These are hex and packed colour parsing, named icon loading, and
 * the default Chinese font. Also covered are the LoadingView spinner, BaseWindowController's
 * lazily built window and content replacement, MicButton's inline editor, and the copy and paste
 * shortcuts of a QLineEdit. The spinner fixture makes its VirtualScheduler the shared one, so the
 * angle moves only when the test advances time.
 */
#include "runtime/VirtualScheduler.h"
#include "widgets/BaseWindowController.h"
#include "widgets/ColorHex.h"
#include "widgets/ColorUtils.h"
#include "widgets/Icons.h"
#include "widgets/LoadingView.h"
#include "widgets/MicButton.h"
#include "widgets/UiTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// --- colours ---

struct HexCase {
    const char* text;
    QColor expected;
};

TEST(ColorUtils, HexStringRule)
{
    const QColor blue(22, 93, 255);
    // Only six hex digits are read, with an optional leading # and any letter case, after
    // surrounding whitespace is trimmed. For example, 2985E6 gives 0x29 = 41, 0x85 = 133 and 0xE6
    // = 230. Empty text, three, five, seven or eight digits, and a 0x prefix all give white.
    const std::vector<HexCase> cases = {
        {"2985E6", QColor(41, 133, 230)},
        {"165DFF", blue},
        {"#165DFF", blue},
        {"165dff", blue},
        {"  #165dff\n", blue},
        {"", Qt::white},
        {"#FFF", Qt::white},
        {"12345", Qt::white},
        {"0x165DFF", Qt::white},
        {"FF165DFF", Qt::white},
        {"#1234567", Qt::white},
    };
    for (const HexCase& c : cases)
        EXPECT_EQ(ColorUtils::colorWithHexString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ColorHex, PackedNumbers)
{
    EXPECT_EQ(ColorHex::colorWithRGB(0x2985E6), QColor(41, 133, 230));
    const QColor faint = ColorHex::colorWithRGB(0x2985E6, 0.1);
    // The alpha argument changes only alpha; the low 24 bits still hold the packed RGB.
    EXPECT_EQ(faint.rgb() & 0xFFFFFF, 0x2985E6u);
    EXPECT_NEAR(faint.alphaF(), 0.1, 0.01);
    // colorWithRGBA takes alpha from the top byte: 0x80112233 is alpha 0x80 with red 0x11, green
    // 0x22 and blue 0x33.
    EXPECT_EQ(ColorHex::colorWithRGBA(0x80112233), QColor(0x11, 0x22, 0x33, 0x80));
}

// --- icons ---

TEST(Icons, EveryNamedIconLoads)
{
    const char* names[] = {"input_warn", "tip_error", "tips", "tip_warn", "Loading", "Error", "Success",
                           "checking_strong", "checking_strong2", "checking_strong3", "videooff",
                           "checkMic", "checkMicDisabled", "shuiyin"};
    for (const char* name : names) {
        const QPixmap pixmap = icons::load(QString::fromLatin1(name));
        ASSERT_FALSE(pixmap.isNull()) << name;
        // Something is drawn.
        const QImage image = pixmap.toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        // More pixels with some alpha than one row's width shows that the icon is not blank.
        EXPECT_GT(inked, image.width()) << name;
        EXPECT_FALSE(icons::icon(QString::fromLatin1(name)).isNull()) << name;
    }
    EXPECT_EQ(icons::load(QStringLiteral("shuiyin")).deviceIndependentSize().toSize(), QSize(240, 85));
    // A size argument scales the icon to that size; without one, shuiyin keeps its 240 by 85.
    EXPECT_EQ(icons::load(QStringLiteral("tips"), QSize(18, 18)).deviceIndependentSize().toSize(), QSize(18, 18));
}

TEST(Icons, UnknownOrEmptyNameGivesNothing)
{
    EXPECT_TRUE(icons::load(QStringLiteral("no_such_icon")).isNull());
    EXPECT_TRUE(icons::load(QString()).isNull());
    // A name with a path part is refused like an unknown one.
    EXPECT_TRUE(icons::icon(QStringLiteral("../tips")).isNull());
    EXPECT_FALSE(icons::exists(QStringLiteral("no_such_icon")));
}

// --- fonts ---

TEST(UiTheme, ChineseTextHasRealGlyphs)
{
    ui::applyDefaultFont(*qApp);
    EXPECT_TRUE(QApplication::font().families().contains(QStringLiteral("WenQuanYi Micro Hei")));

    // Missing glyphs all draw the same box; two different characters must differ.
    auto draw = [](const QString& text) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(ui::systemFont(20));
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, text);
        return image;
    };
    const QImage first = draw(QStringLiteral("确"));
    const QImage second = draw(QStringLiteral("认"));
    EXPECT_NE(first, second);
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("PingFangSC"))).family(), QStringLiteral("WenQuanYi Micro Hei"));
    // systemFont sizes fonts in pixels, not points.
    EXPECT_EQ(ui::systemFont(12).pixelSize(), 12);
}

// --- spinner ---

class LoadingViewTest : public ::testing::Test {
protected:
    void SetUp() override { Scheduler::setShared(&scheduler); }
    VirtualScheduler scheduler;
};

TEST_F(LoadingViewTest, TurnsOnceEveryTwoSecondsFromItsFirstDrawing)
{
    LoadingView view;
    view.resize(40, 40);
    scheduler.advance(1s);
    // Before any paint the spinner neither turns nor changes angle, whatever time passes.
    EXPECT_FALSE(view.isTurning());
    EXPECT_EQ(view.angle(), 0.0);

    (void)view.grab();
    EXPECT_TRUE(view.isTurning());
    scheduler.advance(500ms);
    // A full turn takes 2 s, so 500 ms is 90 degrees. Another 2 s brings it back to 90.
    EXPECT_NEAR(view.angle(), 90.0, 0.01);
    scheduler.advance(2s);
    EXPECT_NEAR(view.angle(), 90.0, 0.01);
    (void)view.grab();  // a later drawing does not restart the turn
    scheduler.advance(500ms);
    EXPECT_NEAR(view.angle(), 180.0, 0.01);

    view.stopAnimation();
    scheduler.advance(1s);
    // After stopAnimation the angle holds at 180, and a new paint does not start it again.
    EXPECT_NEAR(view.angle(), 180.0, 0.01);
    (void)view.grab();
    EXPECT_FALSE(view.isTurning());
}

TEST_F(LoadingViewTest, StoppedBeforeDrawingStaysStill)
{
    LoadingView view;
    view.resize(40, 40);
    view.stopAnimation();
    (void)view.grab();
    scheduler.advance(3s);
    // Stopping before the first paint keeps the spinner at 0 even after it is drawn.
    EXPECT_EQ(view.angle(), 0.0);
    EXPECT_FALSE(view.isTurning());
}

// --- window controller ---

class RecordingController : public BaseWindowController {
public:
    std::vector<std::string> steps;

protected:
    void windowDidLoad() override
    {
        BaseWindowController::windowDidLoad();
        // The expected step is base-then-own, so isMovableByWindowBackground must already be true
        // here, set by the base windowDidLoad called just above.
        steps.push_back(isMovableByWindowBackground() ? "base-then-own" : "own-before-base");
        // Asking for the window during its own set-up must not build a second one.
        steps.push_back(window() == nullptr ? "no-window" : "window");
    }
};

TEST(BaseWindowController, BuildsAndSetsUpTheWindowOnce)
{
    RecordingController controller;
    EXPECT_FALSE(controller.isWindowLoaded());
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(controller.isWindowLoaded());
    EXPECT_TRUE(window->isWindow());
    // Two steps mean windowDidLoad ran once, although it asked for the window itself.
    EXPECT_EQ(controller.steps.size(), 2u);
    EXPECT_EQ(controller.steps.front(), "base-then-own");
    EXPECT_FALSE(controller.banScreenshot());
}

TEST(BaseWindowController, ReplacedContentIsReleased)
{
    BaseWindowController controller;
    QPointer<QWidget> first = new QWidget;
    controller.setContentView(first);
    // The content view is reparented into the controller's window.
    EXPECT_EQ(first->parentWidget(), controller.window());
    auto* second = new QWidget;
    controller.setContentView(second);
    EXPECT_EQ(controller.contentView(), second);
    // The replaced view is released through deleteLater, so it is gone only after deferred deletes
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

// --- small controls ---

TEST(MicButton, EditorSavesOrCancels)
{
    MicButton button;
    button.setText(QStringLiteral("Mic"));
    button.openEditor(QPoint(10, 10));
    // The editor holds a menu titled Name and two line edits; the first line edit starts with the
    // button's text.
    ASSERT_EQ(button.MenuItemAry().size(), 3);
    auto* menu = qobject_cast<QMenu*>(button.MenuItemAry().at(0).data());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Name"));
    auto* title = qobject_cast<QLineEdit*>(button.MenuItemAry().at(1).data());
    auto* alternate = qobject_cast<QLineEdit*>(button.MenuItemAry().at(2).data());
    ASSERT_TRUE(title && alternate);
    EXPECT_EQ(title->text(), QStringLiteral("Mic"));

    title->setText(QStringLiteral("麦克风"));
    alternate->setText(QStringLiteral("cmd-1"));
    // Cancelling drops both edits and empties the item list.
    button.sendercancleButton();
    EXPECT_EQ(button.text(), QStringLiteral("Mic"));
    EXPECT_TRUE(button.MenuItemAry().isEmpty());

    button.openEditor(QPoint(10, 10));
    qobject_cast<QLineEdit*>(button.MenuItemAry().at(1).data())->setText(QStringLiteral("麦克风"));
    qobject_cast<QLineEdit*>(button.MenuItemAry().at(2).data())->setText(QStringLiteral("cmd-1"));
    // OK applies the title and the alternate title, then empties the list.
    button.OKButton();
    EXPECT_EQ(button.text(), QStringLiteral("麦克风"));
    EXPECT_EQ(button.alternateTitle(), QStringLiteral("cmd-1"));
    EXPECT_TRUE(button.MenuItemAry().isEmpty());
}

TEST(TextField, ControlShortcutsEditTheField)
{
    QLineEdit field(QStringLiteral("准考证号"));
    field.selectAll();
    // The event carries its text as well as its key and modifier, as a real key press would.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(&field, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("准考证号"));

    field.clear();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
    QApplication::sendEvent(&field, &paste);
    EXPECT_EQ(field.text(), QStringLiteral("准考证号"));
}

}  // namespace
