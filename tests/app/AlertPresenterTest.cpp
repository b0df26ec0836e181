/*
 * Tests AlertPresenter under virtual time, using a fixture window that can be withdrawn through
 * hasWindow and hooks that count terminations and record walk numbers. An alert with num 1 is
 * fatal: it ends the process after a ten-second countdown, or at once on confirm, with or without
 * a window, and only once when alerts overlap. For the other nums tested, confirming posts a
 * notification, hands the number to the walk hook, or does nothing. Permission prompts map a kind
 * to a title and open a settings pane.
 */
#include "app/AlertPresenter.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "runtime/NotificationCenter.h"
#include "widgets/prompts/PopWindowController.h"

#include "common/VirtualTime.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AlertPresenterTest : public ::testing::Test {
protected:
    AlertPresenterTest()
    {
        window.resize(800, 600);
        window.show();
    }

    AlertPresenter::Hooks hooks()
    {
        // The hooks are, in order, the window supplier, the termination counter and the walk
        // recorder. Returning null while hasWindow is false lets a test run the presenter with no
        // window.
        return {[this]() -> QWidget* { return hasWindow ? &window : nullptr; }, [this] { ++terminations; },
                [this](qint64 num) { walks.append(num); }};
    }

    test::VirtualTime time;
    QWidget window;
    bool hasWindow = true;
    int terminations = 0;
    QList<qint64> walks;
    platform::FakeSettingsPaneOpener panes;
    // Declared last, so hooks() only captures members that are already constructed.
    AlertPresenter alerts{hooks(), panes};
};

TEST_F(AlertPresenterTest, FatalAlertQuitsAfterTenSecondsWithoutAnswer)
{
    alerts.showAlert("考试结束", "考试已结束", "tip_warn", 1);
    ASSERT_NE(alerts.popVC(), nullptr);
    // Advancing 9999 ms and then 1 ms pins the deadline to exactly 10000 ms.
    time.scheduler.advance(9999ms);
    EXPECT_EQ(terminations, 0);
    time.scheduler.advance(1ms);
    EXPECT_EQ(terminations, 1);
}

TEST_F(AlertPresenterTest, FatalAlertConfirmedQuitsAtOnce)
{
    alerts.showAlert("", "", "tip_warn", 1);
    time.scheduler.advance(3s);
    alerts.popVC()->submitBtnClick();
    EXPECT_EQ(terminations, 1);
}

TEST_F(AlertPresenterTest, FatalAlertWithoutWindowStillQuits)
{
    hasWindow = false;
    alerts.showAlert("", "", "tip_warn", 1);
    time.scheduler.advance(10s);
    EXPECT_GE(terminations, 1);
}

TEST_F(AlertPresenterTest, OkOfOtherNumbers)
{
    int reloads = 0;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver("djs_dianji_ok", [&](const Notification&) { ++reloads; });
    struct Case {
        qint64 num;
        int reloads;
        QList<qint64> walks;
    };
    // Each case gives the alert num, the expected reload notifications and the expected walks.
    // Only 3 posts the notification and only 21 reaches the walk hook; 7, 2, 0 and 10 do nothing
    // on confirm.
    const Case cases[] = {{3, 1, {}}, {7, 0, {}}, {2, 0, {}}, {0, 0, {}}, {10, 0, {}}, {21, 0, {21}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        reloads = 0;
        walks.clear();
        alerts.showAlert("t", "c", "tips", c.num);
        alerts.popVC()->submitBtnClick();
        // Runs anything the click scheduled on the virtual clock before the counts are checked.
        time.scheduler.runDue();
        EXPECT_EQ(reloads, c.reloads);
        EXPECT_EQ(walks, c.walks);
    }
    // Another 20 s after all the cases still ends nothing, which shows that none of these alerts
    // started a countdown.
    time.scheduler.advance(20s);
    EXPECT_EQ(terminations, 0);
}

TEST_F(AlertPresenterTest, TwoFatalAlertsQuitOnceAtTheFirstEnd)
{
    alerts.showAlert("a", "", "", 1);
    time.scheduler.advance(4s);
    // The second alert comes at 4 s. Six seconds later is 10 s after the first alert, and only one
    // termination happens.
    alerts.showAlert("b", "", "", 1);
    time.scheduler.advance(6s);
    EXPECT_EQ(terminations, 1) << "the first countdown ends at 10 s";
}

TEST_F(AlertPresenterTest, PermissionPromptOpensItsPane)
{
    EXPECT_EQ(AlertPresenter::permissionPrompt(2).title, "允许Velmora访问您的摄像头");
    EXPECT_EQ(AlertPresenter::permissionPrompt(3).title, "允许Velmora打开您的录屏权限");
    EXPECT_EQ(AlertPresenter::permissionPrompt(4).title, AlertPresenter::permissionPrompt(1).title);

    alerts.showPermissionPrompt(2);
    // Both kinds are confirmed, but only one pane is opened: kind 4 opens nothing, even though its
    // title is the same as kind 1's.
    alerts.pop3WindowButtonOkBtnClick(2);
    alerts.pop3WindowButtonOkBtnClick(4);
    EXPECT_EQ(panes.opened, QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"});
}

}  // namespace
