#include "runtime/VirtualScheduler.h"
#include "widgets/ColorHex.h"
#include "widgets/Icons.h"
#include "widgets/PNLabel.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"
#include "common/WidgetTesting.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Four buttons, one per look, styled the way the pages style them, and two labels; saved under the
// build folder for a look by eye, and checked where the colours must be exact.
TEST(Screenshots, ButtonLooksAndLabels)
{
    ui::applyDefaultFont(*qApp);
    VirtualScheduler scheduler;
    Scheduler::setShared(&scheduler);

    QWidget panel;
    panel.resize(480, 200);
    panel.setAutoFillBackground(true);
    panel.setPalette(QPalette(Qt::white));

    const QString titles[] = {QStringLiteral("下一步"), QStringLiteral("重新检测"), QStringLiteral("按下"),
                              QStringLiteral("已选择")};
    ThreeStateButton* buttons[4] = {};
    for (int state = 0; state < 4; ++state) {
        auto* button = new ThreeStateButton(&panel);
        button->setGeometry(10 + state * 115, 10, 105, 36);
        button->setFont(ui::systemFont(14));
        button->setCornerNormalRadius(4);
        button->setCornerHoverRadius(4);
        button->setCornerHighlightRadius(4);
        button->setCornerSelectedRadius(4);
        button->setTitle(titles[state]);
        button->setHasBorder(true);
        button->setEnabled(true);
        button->setButtonState(static_cast<quint64>(state));
        buttons[state] = button;
    }
    auto* withIcon = new ThreeStateButton(&panel);
    withIcon->setGeometry(10, 56, 140, 36);
    withIcon->setNormalImage(icons::load(QStringLiteral("checkMic"), QSize(20, 20)));
    withIcon->setTitle(QStringLiteral("麦克风"));
    withIcon->setHasBorder(true);

    auto* line = new PNLabel(QRect(10, 100, 220, 24), &panel);
    line->setText(QStringLiteral("系统检测到您的存储空间不足300M，请注意清理磁盘空间"));
    line->setTextColor(ColorHex::colorWithRGB(0x1D2129));
    auto* wrapped = new PNLabel(QRect(240, 100, 230, 90), &panel);
    wrapped->setNumberOfLines(0);
    wrapped->setText(QStringLiteral("您是否确认退出系统，此操作将影响您模拟面试视频录制及模拟结果查看，谨慎操作"));
    wrapped->setTextColor(Qt::white);
    wrapped->setBackgroundColor(QColor(0, 0, 0, 178));

    const QImage shot = panel.grab().toImage();
    ASSERT_TRUE(shot.save(test::screenshotPath(QStringLiteral("buttons_and_labels.png"))));

    const QPoint origin = buttons[0]->geometry().topLeft();
    // Inside the normal button, left of its title: the normal background.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(6, 18)).rgb(), ColorHex::colorWithRGB(0xF2F3FA).rgb());
    // The selected button's 2-point border, on its top edge.
    const QPoint selected = buttons[3]->geometry().topLeft();
    EXPECT_EQ(shot.pixelColor(selected + QPoint(50, 0)).rgb(), ColorHex::colorWithRGB(0x6482FA).rgb());
    EXPECT_EQ(shot.pixelColor(selected + QPoint(6, 18)).rgb(), ColorHex::colorWithRGB(0xE0E7FF).rgb());
    // The highlight look's background.
    const QPoint pressed = buttons[2]->geometry().topLeft();
    EXPECT_EQ(shot.pixelColor(pressed + QPoint(6, 18)).rgb(), ColorHex::colorWithRGB(0xE8E9EB).rgb());
    // Rounded corners leave the panel showing at the very corner.
    EXPECT_EQ(shot.pixelColor(origin).rgb(), QColor(Qt::white).rgb());
}

// Every icon at a list size and on the dark toast background, for a look by eye.
TEST(Screenshots, Icons)
{
    const QStringList names = {"input_warn", "tip_error", "tips", "tip_warn", "Loading", "Error", "Success",
                               "checking_strong", "checking_strong2", "checking_strong3", "checkMic",
                               "checkMicDisabled", "videooff", "shuiyin"};
    QImage sheet(names.size() * 40 + 260, 100, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, 50, sheet.width(), 50), QColor(0, 0, 0, 178));
    int x = 8;
    for (const QString& name : names) {
        const bool wide = name == QStringLiteral("shuiyin");
        const QSize size = wide ? QSize(240, 85) / 2 : QSize(24, 24);
        const QPixmap icon = icons::load(name, size);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        painter.drawPixmap(x, 12, icon);
        painter.drawPixmap(x, 62, icon);
        x += size.width() + 16;
    }
    painter.end();
    ASSERT_TRUE(sheet.save(test::screenshotPath(QStringLiteral("icons.png"))));
}

}  // namespace
