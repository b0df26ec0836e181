/*
 * Tests the toast prompts, first the pure geometry of ToastLayout and then ToastOverlay.
 * ToastOverlay shows text and icon toasts under a VirtualScheduler, so time moves only when a test
 * advances it. The fixture makes its scheduler and overlay the shared instances before showing a
 * 300 by 200 host, and finds toasts as ToastView children of that host. Further tests cover markup
 * in toast text, calls from a worker thread, and the case where no window is visible.
 */
#include "PromptTestSupport.h"

#include "runtime/VirtualScheduler.h"
#include "util/TextMeasure.h"
#include "util/UtilTools.h"
#include "widgets/PNLabel.h"
#include "widgets/UiTheme.h"
#include "widgets/toast/ToastLayout.h"
#include "widgets/toast/ToastOverlay.h"
#include "widgets/toast/ToastView.h"

#include <QLabel>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ToastLayoutTest, TextLabelSizeFollowsTheMeasuredText)
{
    // The text box is 90 percent of the host in each direction: 300 by 200 gives 270 by 180.
    const QSizeF box = ToastLayout::textBox({300, 200});
    EXPECT_EQ(box, QSizeF(270, 180));
    struct {
        QSizeF measured;
        QSizeF label;
    } const cases[] = {
        {{100, 16}, {110, 16}},   // short: 10 wider, as tall as the text
        {{100, 20}, {110, 28}},   // 20 or more high: 8 taller
        {{270, 40}, {270, 48}},   // as wide as the box: the box width
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToastLayout::textLabelSize(c.measured, box), c.label);

    // The toast's centre sits 60 above the host's lower edge; the icon toast's lower edge does.
    EXPECT_EQ(ToastLayout::textToastFrame({300, 200}, {110, 16}), QRectF(87, 124, 126, 32));
    // The fixed 200 by 32 icon toast is centred at x = 50, and its top of 108 puts its lower edge
    // at 108 + 32 = 140.
    EXPECT_EQ(ToastLayout::iconToastFrame({300, 200}), QRectF(50, 108, 200, 32));
}

class ToastOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scheduler::setShared(&scheduler);
        Toaster::setShared(&overlay);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
    }
    void TearDown() override
    {
        // Toasts go away through deleteLater, so pending deletes are run before the fixture's
        // window and overlay are destroyed.
        testing::flushDeletes();
    }
    QList<ToastView*> toasts() const { return window.findChildren<ToastView*>(); }

    VirtualScheduler scheduler;
    ToastOverlay overlay{Duration{0}};
    QWidget window;
};

TEST_F(ToastOverlayTest, TextToastSitsAboveTheLowerEdgeAndGoesAfterOneAndAHalfSeconds)
{
    const QString text = QStringLiteral("请输入手机号");
    UtilTools::showOnlyText(text, &window);
    ASSERT_EQ(toasts().size(), 1);
    QPointer<ToastView> toast = toasts().first();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));

    const QSizeF measured = TextMeasure::measure(text, ui::systemFont(12), {270, 180});
    EXPECT_EQ(toast->label()->text(), text);
    // The label width follows the 10-wider rule of textLabelSize, rounded up to whole pixels.
    EXPECT_EQ(toast->label()->width(), qCeil(measured.width() + 10));
    EXPECT_NEAR(toast->geometry().center().y(), 200 - 60, 1.0);
    testing::saveScreenshot(&window, QStringLiteral("toast-text"));

    // The toast lasts exactly 1500 ms. One millisecond short it is not yet hiding; at the full
    // time it goes, and it is deleted once deferred deletes run.
    scheduler.advance(Duration{1499});
    EXPECT_FALSE(toast->isHiding());
    scheduler.advance(Duration{1});
    testing::flushDeletes();
    EXPECT_TRUE(toast.isNull());
}

// Toasts show server messages: a tag in them is shown as written, never loaded or rendered.
TEST_F(ToastOverlayTest, ToastTextsShowAsWrittenNeverAsMarkup)
{
    const QString text = QStringLiteral("<img src=\"file:///usr/share/pixmaps/x.png\"><b>邀请码错误</b>");
    UtilTools::showOnlyText(text, &window);
    ASSERT_EQ(toasts().size(), 1);
    const QLabel* label = toasts().first()->label();
    EXPECT_EQ(label->text(), text);
    EXPECT_FALSE(test::readsAsMarkup(*label));
}

TEST_F(ToastOverlayTest, IconToastOnTheFrontWindow)
{
    // No view given: the front window hosts it.
    UtilTools::show(QStringLiteral("网络异常，请稍后重试"), QStringLiteral("input_warn"));
    ASSERT_EQ(toasts().size(), 1);
    QPointer<ToastView> toast = toasts().first();
    EXPECT_EQ(toast->geometry(), QRect(50, 108, 200, 32));
    EXPECT_FALSE(toast->iconLabel()->pixmap().isNull());
    EXPECT_EQ(toast->iconLabel()->geometry(), QRect(10, 7, 18, 18));
    auto* text = toast->findChild<PNLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("网络异常，请稍后重试"));
    testing::saveScreenshot(&window, QStringLiteral("toast-icon"));

    scheduler.advance(ToastOverlay::kShownFor);
    testing::flushDeletes();
    EXPECT_TRUE(toast.isNull());
}

TEST_F(ToastOverlayTest, CallsFromAnotherThreadMoveToTheMainThread)
{
    // The worker calls the shared toaster with no host view. The toast appears only after the main
    // thread processes its events.
    QThread* worker = QThread::create([] { Toaster::shared().showText(QStringLiteral("后台提示"), nullptr); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_TRUE(toasts().isEmpty()) << "nothing is built off the main thread";
    QCoreApplication::processEvents();
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first()->thread(), QCoreApplication::instance()->thread());
}

TEST(ToastWithoutWindow, OnlyLogs)
{
    // Windows other tests left on screen are put away for the moment.
    QWidgetList shown;
    // Hiding every visible top-level window leaves frontWindow nothing to return. The loop at the
    // end shows the hidden windows again.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            shown << w;
            w->hide();
        }
    }
    ASSERT_EQ(ToastOverlay::frontWindow(), nullptr);
    ToastOverlay overlay;
    overlay.showText(QStringLiteral("无窗口"), nullptr);
    overlay.showIcon(QStringLiteral("无窗口"), QStringLiteral("input_warn"), nullptr);
    int toasts = 0;
    // Counts ToastView instances across the whole application, since no host window exists to
    // search under.
    for (QWidget* w : QApplication::allWidgets())
        toasts += qobject_cast<ToastView*>(w) ? 1 : 0;
    EXPECT_EQ(toasts, 0);
    for (QWidget* w : shown)
        w->show();
}

}  // namespace
}  // namespace velmora
