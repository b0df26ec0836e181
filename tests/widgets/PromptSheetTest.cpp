/*
 * Tests the prompt sheets (the one-button, two-button, permission and upgrade controllers) opened
 * over a shown 800x600 window. Owner implements every delegate and records each answer along with
 * whether the sheet window was still visible when it came. A test makes a sheet, gives it
 * delegate, colour and num, and attaches it with beginSheet. Clicks run through the
 * VirtualScheduler, and flushDeletes processes pending deferred deletions so QPointer checks can
 * show whether a sheet has freed itself. Cases cover which buttons and keys answer, delayed
 * answers, the close notification, modality and size, forced upgrades, countdown titles,
 * plain-text display, and sheets without or losing their owner window.
 */
#include "PromptTestSupport.h"

#include "runtime/NotificationCenter.h"
#include "runtime/VirtualScheduler.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/PopWindowController2.h"
#include "widgets/prompts/PopWindowController3.h"
#include "widgets/prompts/UpgradeWindowController.h"

#include <QLabel>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::clickCentre;
using testing::flushDeletes;
using testing::pressEscape;

// An owner of every kind of sheet that writes down each answer and whether the sheet was still
// on screen when it came.
class Owner : public QObject,
              public PopWindowControllerDelegate,
              public PopWindowController2Delegate,
              public PopWindowController3Delegate,
              public UpgradeWindowControllerDelegate {
public:
    // Each callback records a tag and the sheet's num. The upgrade sheet also answers through
    // popWindowOkBtnClick, as its "ok 1" case shows.
    void popWindowOkBtnClick(qint64 num) override { note("ok", num); }
    void popWindowTwoButtonOkBtnClick(qint64 num) override { note("ok2", num); }
    void popWindowTwoButtonCancelBtnClick(qint64 num) override { note("cancel2", num); }
    void pop3WindowButtonOkBtnClick(qint64 num) override { note("ok3", num); }

    QStringList answers;
    QStringList sheetShownAtAnswer;
    // A QPointer, so a deleted sheet window reads as null and is recorded as "gone".
    QPointer<QWidget> sheetWindow;

private:
    void note(const char* what, qint64 num)
    {
        answers << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(num);
        sheetShownAtAnswer << QString::fromLatin1(sheetWindow && sheetWindow->isVisible() ? "shown" : "gone");
    }
};

class PromptSheetTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Installed first so deferred clicks and delayed answers go onto virtual time and only run
        // when a test advances it.
        Scheduler::setShared(&scheduler);
        window.resize(800, 600);
        // Shown so a sheet has a visible native window to attach to and centre over.
        window.show();
    }
    void TearDown() override
    {
        // Processes pending deletions so no sheet scheduled for deletion outlives the fixture's
        // window and owner.
        flushDeletes();
    }

    template <typename Sheet>
    Sheet* open(Sheet* sheet, qint64 num)
    {
        // Delegate, colour and num are all set before beginSheet. The sheet's window is then
        // handed to Owner so each answer can be checked against its visibility.
        sheet->setDelegate(&owner);
        sheet->setColor(QStringLiteral("165DFF"));
        sheet->setNum(num);
        EXPECT_TRUE(sheet->beginSheet(&window));
        owner.sheetWindow = sheet->window();
        return sheet;
    }
    // A click on a sheet button, delivered on the next loop turn like the real button does.
    void click(QWidget* button)
    {
        clickCentre(button);
        scheduler.runDue();
    }

    VirtualScheduler scheduler;
    QWidget window;
    Owner owner;
};

// One sheet kind and button, with the expected delay, answers and visibility at the moment of
// answering.
struct AnswerCase {
    const char* sheet;
    std::function<PromptSheet*(PromptSheetTest&)> make;
    bool useCancel;
    Duration delay;  // from the click to the answer
    QStringList answers;
    QString shown;  // whether the sheet was still up when the answer came
};

TEST_F(PromptSheetTest, EachSheetAnswersWithItsNum)
{
    // Each helper returns a factory that captures num, so every case builds a fresh sheet.
    auto pop = [](qint64 num) {
        return [num](PromptSheetTest& t) -> PromptSheet* {
            auto* s = new PopWindowController;
            s->setName(QStringLiteral("提示"));
            return t.open(s, num);
        };
    };
    auto pop2 = [](qint64 num) {
        return [num](PromptSheetTest& t) -> PromptSheet* { return t.open(new PopWindowController2, num); };
    };
    auto pop3 = [](qint64 num) {
        return [num](PromptSheetTest& t) -> PromptSheet* { return t.open(new PopWindowController3, num); };
    };
    auto upgrade = [](qint64 num) {
        return [num](PromptSheetTest& t) -> PromptSheet* {
            auto* s = new UpgradeWindowController;
            s->setContent({{QStringLiteral("upgradeDesc"), QStringLiteral("新版本")}, {QStringLiteral("force"), 0}});
            return t.open(s, num);
        };
    };
    // Only OK on the two-button sheet answers after a 500 ms delay; every other answer comes at
    // once. Cancel on the permission and upgrade sheets reports nothing. The upgrade answer
    // arrives while its window still shows; the others arrive after it has hidden.
    const AnswerCase cases[] = {
        {"one button, OK", pop(7), false, Duration{0}, {"ok 7"}, "gone"},
        {"two buttons, OK", pop2(22), false, Duration{500}, {"ok2 22"}, "gone"},
        {"two buttons, Cancel", pop2(22), true, Duration{0}, {"cancel2 22"}, "gone"},
        {"permission, OK", pop3(3), false, Duration{0}, {"ok3 3"}, "gone"},
        {"permission, Cancel", pop3(3), true, Duration{0}, {}, {}},
        {"upgrade, OK", upgrade(1), false, Duration{0}, {"ok 1"}, "shown"},
        {"upgrade, Cancel", upgrade(1), true, Duration{0}, {}, {}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.sheet);
        owner.answers.clear();
        owner.sheetShownAtAnswer.clear();
        QPointer<PromptSheet> sheet = c.make(*this);
        auto* view = qobject_cast<PromptView*>(sheet->contentView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(sheet->window()->isVisible());

        click(c.useCancel ? static_cast<QWidget*>(view->cancelBtn()) : view->okBtn());
        EXPECT_FALSE(sheet->window()->isVisible()) << "the sheet goes at once";
        // For a delayed answer, nothing must arrive one tick before the delay, and the answer must
        // arrive exactly at it.
        if (c.delay > Duration{0}) {
            EXPECT_TRUE(owner.answers.isEmpty());
            scheduler.advance(c.delay - Duration{1});
            EXPECT_TRUE(owner.answers.isEmpty());
            scheduler.advance(Duration{1});
        }
        EXPECT_EQ(owner.answers, c.answers);
        // An empty expectation skips this check for cases where no answer comes.
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(owner.sheetShownAtAnswer, QStringList{c.shown});
        }
        // Once deletions are processed, an answered sheet must have freed itself.
        flushDeletes();
        EXPECT_TRUE(sheet.isNull()) << "a sheet goes away once answered";
    }
}

// closeClick called twice posts "close_chat_window" only once and gives no delegate answer. The
// upgrade sheet posts while it is still shown; the others post after hiding.
TEST_F(PromptSheetTest, CloseControlPostsInTheSheetsReportOrder)
{
    const struct {
        const char* sheet;
        std::function<PromptSheet*()> make;
        bool shownAtPost;
    } cases[] = {
        {"one button", [] { return new PopWindowController; }, false},
        {"two buttons", [] { return new PopWindowController2; }, false},
        {"permission", [] { return new PopWindowController3; }, false},
        {"upgrade", [] { return new UpgradeWindowController; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        QPointer<PromptSheet> sheet = c.make();
        ASSERT_TRUE(sheet->beginSheet(&window));
        QList<bool> shownAtPost;
        const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("close_chat_window"), [&](const Notification&) { shownAtPost << sheet->window()->isVisible(); });
        sheet->closeClick();
        sheet->closeClick();
        EXPECT_EQ(shownAtPost, QList<bool>{c.shownAtPost}) << "posted once";
        EXPECT_FALSE(sheet->window()->isVisible());
        EXPECT_TRUE(owner.answers.isEmpty());
        flushDeletes();
        EXPECT_TRUE(sheet.isNull());
    }
}

TEST_F(PromptSheetTest, SheetIsWindowModalToItsOwner)
{
    // The sheet is window-modal and transient for the owner's native window, and is the active
    // modal widget. It is a frameless 446x178 window centred over the owner to within 2 pixels.
    QPointer<PopWindowController3> sheet = open(new PopWindowController3, 2);
    QWidget* w = sheet->window();
    EXPECT_EQ(w->windowModality(), Qt::WindowModal);
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    EXPECT_EQ(w->size(), QSize(446, 178));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_LE((w->geometry().center() - window.geometry().center()).manhattanLength(), 2);
    sheet->closeWin();
}

// The one-button alert ignores both Escape and the window close. The two-button sheet treats
// Escape as Cancel. The optional upgrade closes on Escape without answering.
TEST_F(PromptSheetTest, EscapeCancelsOnlyWhereAnAnswerCanBeDeclined)
{
    auto* alert = open(new PopWindowController, 1);
    pressEscape(alert->window());
    alert->window()->close();  // the window manager's close
    EXPECT_TRUE(alert->window()->isVisible()) << "the exit alert has only OK";

    auto* confirm = open(new PopWindowController2, 22);
    pressEscape(confirm->window());
    EXPECT_FALSE(confirm->window()->isVisible());
    EXPECT_EQ(owner.answers, QStringList{"cancel2 22"});

    auto* optional = new UpgradeWindowController;
    // Here force is given as the text "0" rather than a number, and the upgrade still counts as
    // not forced.
    optional->setContent({{QStringLiteral("force"), QStringLiteral("0")}});
    open(optional, 1);
    pressEscape(optional->window());
    EXPECT_FALSE(optional->window()->isVisible());
    EXPECT_EQ(owner.answers, QStringList{"cancel2 22"}) << "Cancel of the upgrade reports nothing";
    // The alert stayed up through Escape and close, so it is taken down by hand.
    alert->closeWin();
}

TEST_F(PromptSheetTest, ForcedUpgradeCannotBeCancelled)
{
    int authMessages = 0;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("show_auth_msg"), [&](const Notification&) { ++authMessages; });

    auto* sheet = new UpgradeWindowController;
    sheet->setName(QStringLiteral("发现新版本"));
    // The description holds a backslash followed by n, not a newline. The label must show it as a
    // space and then a CR LF line break.
    sheet->setContent({{QStringLiteral("upgradeDesc"), QStringLiteral("1. 修复已知问题\\n2. 提升稳定性")},
                       {QStringLiteral("force"), 1}});
    sheet->setColor(QStringLiteral("2985E6"));
    sheet->setNum(1);
    sheet->setDelegate(&owner);
    ASSERT_TRUE(sheet->beginSheet(&window));
    owner.sheetWindow = sheet->window();
    QPointer<UpgradeViewController> view = sheet->vc();
    ASSERT_TRUE(view);

    ThreeStateButton* cancel = view->cancelBtn();
    // A forced upgrade shows Cancel disabled, in state 3, with its title half transparent.
    EXPECT_FALSE(cancel->buttonEnabled());
    EXPECT_EQ(cancel->buttonState(), 3u);
    EXPECT_NEAR(cancel->titleColor().alphaF(), 0.5, 0.01);
    EXPECT_EQ(view->contentLabel()->text(), QStringLiteral("1. 修复已知问题 \r\n2. 提升稳定性"));
    testing::saveScreenshot(sheet->window(), QStringLiteral("upgrade-forced"));

    // Clicking Cancel, Escape and a window close all leave the sheet up. Only the click posts an
    // auth message, and no answer is given.
    click(cancel);
    pressEscape(sheet->window());
    sheet->window()->close();
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(authMessages, 1);
    EXPECT_TRUE(owner.answers.isEmpty());

    // OK still answers while the sheet is shown, and the sheet then hides.
    click(view->okBtn());
    EXPECT_EQ(owner.answers, QStringList{"ok 1"});
    EXPECT_EQ(owner.sheetShownAtAnswer, QStringList{"shown"});
    EXPECT_FALSE(sheet->window()->isVisible());
}

TEST_F(PromptSheetTest, CountdownTitleFollowsTheOwner)
{
    auto* sheet = new PopWindowController;
    sheet->setName(QStringLiteral("提示"));
    sheet->setContent(QStringLiteral("登录已过期，请重新登录"));
    sheet->setImageName(QStringLiteral("tip_warn"));
    open(sheet, 1);
    ThreeStateButton* ok = sheet->vc()->okBtn();
    // Each daojishi call from 10 down to 0 puts the count in brackets in the OK title and keeps
    // the title white.
    for (qint64 n = 10; n >= 0; --n) {
        sheet->daojishi(n);
        EXPECT_EQ(ok->title(), QStringLiteral("确认(%1)").arg(n));
        EXPECT_EQ(ok->titleColor(), QColor(Qt::white));
    }
    // The name is shown with a leading space beside the icon that setImageName provides.
    EXPECT_EQ(sheet->vc()->imageNameView()->text(), QStringLiteral(" 提示"));
    EXPECT_FALSE(sheet->vc()->imageNameView()->icon().isNull());
    testing::saveScreenshot(sheet->window(), QStringLiteral("pop-countdown"));
    sheet->closeWin();
    EXPECT_TRUE(owner.answers.isEmpty()) << "taking the sheet away is no answer";
}

TEST_F(PromptSheetTest, TwoButtonTitlesAndLateAnswerAfterOwnerIsGone)
{
    auto* plain = open(new PopWindowController2, 22);
    EXPECT_EQ(plain->vc()->okBtn()->title(), QStringLiteral("确认"));
    EXPECT_EQ(plain->vc()->cancelBtn()->title(), QStringLiteral("取消"));
    // Answers Cancel directly, without a click, giving the owner's only recorded answer.
    plain->cancelBtnClick();

    auto* named = new PopWindowController2;
    named->setName(QStringLiteral("提示"));
    named->setContent(QStringLiteral("您确定要退出考试吗！"));
    named->setImageName(QStringLiteral("checking_strong2"));
    named->setOkName(QStringLiteral("退出考试"));
    named->setCancelName(QStringLiteral("继续考试"));
    open(named, 22);
    EXPECT_EQ(named->vc()->okBtn()->title(), QStringLiteral("退出考试"));
    EXPECT_EQ(named->vc()->cancelBtn()->title(), QStringLiteral("继续考试"));
    testing::saveScreenshot(named->window(), QStringLiteral("pop2-exit"));

    // The delayed answer finds its owner gone and is dropped.
    auto* shortLived = new Owner;
    named->setDelegate(shortLived);
    click(named->vc()->okBtn());
    // The owner is deleted inside the 500 ms delay of the OK answer, so advancing past it must add
    // nothing to the other owner's list.
    delete shortLived;
    scheduler.advance(Duration{500});
    flushDeletes();
    EXPECT_EQ(owner.answers, QStringList{"cancel2 22"});
}

// Titles and texts of sheets may come from the server or an invigilator: a tag in them is shown as
// written, never loaded or rendered.
TEST_F(PromptSheetTest, SheetTextsShowAsWrittenNeverAsMarkup)
{
    const QString title = QStringLiteral("<b>提示</b>");
    // An image tag with a local file URL would load that file if the label rendered rich text.
    const QString text = QStringLiteral("<img src=\"file:///usr/share/pixmaps/x.png\">请回到座位");
    const auto withTexts = [&](auto* sheet) {
        sheet->setName(title);
        sheet->setContent(text);
        return sheet;
    };
    const std::function<PromptSheet*(PromptSheetTest&)> makers[] = {
        [&](PromptSheetTest& t) -> PromptSheet* { return t.open(withTexts(new PopWindowController), 12); },
        [&](PromptSheetTest& t) -> PromptSheet* { return t.open(withTexts(new PopWindowController2), 22); },
        [&](PromptSheetTest& t) -> PromptSheet* { return t.open(withTexts(new PopWindowController3), 2); },
        [&](PromptSheetTest& t) -> PromptSheet* {
            auto* s = new UpgradeWindowController;
            s->setName(title);
            s->setContent({{QStringLiteral("upgradeDesc"), text}, {QStringLiteral("force"), 0}});
            return t.open(s, 1);
        },
    };
    for (const auto& make : makers) {
        QPointer<PromptSheet> sheet = make(*this);
        auto* view = qobject_cast<PromptView*>(sheet->contentView());
        ASSERT_NE(view, nullptr);
        SCOPED_TRACE(view->metaObject()->className());
        EXPECT_EQ(view->contentLabel()->text(), text);
        // Every label in the sheet window is checked, not only the content label.
        const QList<QLabel*> labels = sheet->window()->findChildren<QLabel*>();
        EXPECT_FALSE(labels.isEmpty());
        for (const QLabel* label : labels) {
            EXPECT_FALSE(test::readsAsMarkup(*label)) << label->text().toStdString();
        }
        // Dismissed through the close control so the sheet leaves without answering.
        sheet->closeClick();
        flushDeletes();
    }
}

TEST_F(PromptSheetTest, PermissionSheetAndNoOwnerWindow)
{
    auto* sheet = new PopWindowController3;
    sheet->setName(QStringLiteral("允许Velmora访问您的摄像头"));
    sheet->setContent(QStringLiteral("系统进行远程监控需要使用您的摄像头。可前往电脑系统“设置-隐私与安全性-摄像头”权限中开启设备权限并重启Velmora系统。"));
    open(sheet, 2);
    EXPECT_EQ(sheet->vc()->nameLabel()->text(), QStringLiteral("允许Velmora访问您的摄像头"));
    testing::saveScreenshot(sheet->window(), QStringLiteral("pop3-permission"));
    sheet->closeWin();

    QPointer<PopWindowController> orphan = new PopWindowController;
    // With no owner window, beginSheet fails and the sheet deletes itself once deletions are
    // processed.
    EXPECT_FALSE(orphan->beginSheet(nullptr));
    flushDeletes();
    EXPECT_TRUE(orphan.isNull());

    // A sheet goes with the window it is attached to, without an answer.
    auto* other = new QWidget;
    other->show();
    QPointer<PopWindowController> attached = new PopWindowController;
    attached->setDelegate(&owner);
    ASSERT_TRUE(attached->beginSheet(other));
    // Deleting the owner window takes the attached sheet with it, and the delegate gets no answer.
    delete other;
    flushDeletes();
    EXPECT_TRUE(attached.isNull());
    EXPECT_TRUE(owner.answers.isEmpty());
}

}  // namespace
}  // namespace velmora
