/*
 * Checks the texts and looks of a check row, and the summary line that names what was found. The
 * first test walks each known item through a CheckView's states: created, then running, then exist
 * or no-exist. At each step it compares the text, icon name and text colour, and it also checks
 * the summary name that checktexts::summaryName gives each item. The second test checks that
 * summaryText names each kind once, in the order it first appears, joined by a slash.
 */
#include "login/CheckTexts.h"
#include "login/CheckView.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Expected strings for one item: the key given to the widget, its text in each of the four states,
// and the short name a finding of it gets in the summary.
struct RowTexts {
    const char* item;
    const char* willCheck;
    const char* checking;
    const char* found;
    const char* notFound;
    const char* summaryName;
};

// Each row goes will-check -> checking -> found or not found, through the row widget itself.
TEST(CheckRow, TextsAndLooksPerItem)
{
    const RowTexts rows[] = {
        {"剩余存储空间大于500M", "即将检测剩余存储空间大小", "正在检测剩余存储空间大小", "剩余存储空间小于500M",
         "剩余存储空间大于500M", "存储空间不足"},
        {"虚拟机", "即将检测程序是否运行在虚拟机中", "正在检测程序是否运行在虚拟机中", "已运行在虚拟机中",
         "未运行在虚拟机中", "虚拟机"},
        {"本地时间误差正常", "即将检测本地时间误差", "正在检测本地时间误差", "本地时间误差较大,请矫正", "本地时间误差正常",
         "本地时间误差较大"},
        {"外接显示设备", "即将检测是否运行外接显示设备", "正在检测是否运行外接显示设备", "已运行外接显示设备",
         "未运行外接显示设备", "外接显示设备"},
        {"TeamViewer", "即将检测是否运行TeamViewer", "正在检测是否运行TeamViewer", "已运行TeamViewer", "未运行TeamViewer",
         "考试禁用软件"},
    };
    // Parent for every view made in the loop, so each view is freed with it.
    QWidget host;
    for (const RowTexts& row : rows) {
        SCOPED_TRACE(row.item);
        const QString item = QString::fromUtf8(row.item);
        EXPECT_EQ(checktexts::summaryName(item), QString::fromUtf8(row.summaryName));

        // A fresh view for each outcome, so both outcomes start from the will-check state.
        for (const bool found : {true, false}) {
            CheckView* view = CheckView::initWithFrame(QRect(0, 0, 300, 18), item, &host);
            EXPECT_EQ(view->text(), QString::fromUtf8(row.willCheck));
            EXPECT_TRUE(view->iconName().isEmpty());
            EXPECT_EQ(view->textColor(), QColor(29, 33, 41));

            CheckView::running(view);
            EXPECT_EQ(view->text(), QString::fromUtf8(row.checking));
            EXPECT_EQ(view->iconName(), "Loading");
            EXPECT_EQ(view->textColor(), QColor(22, 93, 255));

            // The ternary picks which static call ends the run: isExist for a found item,
            // isNoExist otherwise.
            found ? CheckView::isExist(view) : CheckView::isNoExist(view);
            EXPECT_EQ(view->text(), QString::fromUtf8(found ? row.found : row.notFound));
            // A found item is the bad case, so it shows Error and an absent one shows Success; the
            // text colour goes back to the dark colour it had before running.
            EXPECT_EQ(view->iconName(), found ? "Error" : "Success");
            EXPECT_EQ(view->textColor(), QColor(29, 33, 41));
        }
    }
}

TEST(CheckSummary, NamesEachFoundKindOnce)
{
    EXPECT_EQ(checktexts::summaryText({"考试禁用软件", "考试禁用软件"}), "系统检测到【考试禁用软件】，请调整环境后重新进入");
    // Here the second 虚拟机 is dropped, and the two distinct names keep the order they first
    // appeared in.
    EXPECT_EQ(checktexts::summaryText({"虚拟机", "存储空间不足", "虚拟机"}),
              "系统检测到【虚拟机】/【存储空间不足】，请调整环境后重新进入");
}

}  // namespace
