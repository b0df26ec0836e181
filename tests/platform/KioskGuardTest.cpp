#include "platform/kiosk/FakeKioskWindowSystem.h"
#include "platform/kiosk/KioskGuard.h"

#include "common/VirtualTime.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora;
using namespace velmora::platform;
using namespace std::chrono_literals;

namespace {

constexpr KioskWindowId kLogin = 11;
constexpr KioskWindowId kWizard = 12;

// A window shown in front, as a window manager leaves it once it is mapped.
KioskWindowState shown()
{
    KioskWindowState s;
    s.managed = s.viewable = s.above = s.skipsTaskbar = s.active = true;
    return s;
}

class KioskGuardTest : public ::testing::Test {
protected:
    void SetUp() override { guard.start(); }

    void carryFlow(KioskWindowId window, bool viewable)
    {
        windows.windows = {{window, false, true}};
        KioskWindowState state = shown();
        state.viewable = viewable;
        windows.states[window] = state;
    }
    long grabsOf(KioskWindowId window) const { return std::count(windows.grabs.begin(), windows.grabs.end(), window); }

    test::VirtualTime time;
    FakeKioskWindowSystem windows;
    QStringList reports;
    KioskGuard guard{windows, [this](const QString& line) { reports << line; }};
};

TEST_F(KioskGuardTest, GrabsOnceTheWindowIsShownAndRetriesEachTickUntilGranted)
{
    const struct {
        const char* name;
        int refusals;
        int reports;  // one when the refusals last past 2 s, one when the grab is granted after that
    } cases[] = {
        {"granted at once", 0, 0},
        {"refused for a moment", 5, 0},
        {"refused past the report", KioskGuard::kRefusalsReported + 5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows.grabs.clear();
        reports.clear();
        carryFlow(kLogin, false);
        time.scheduler.advance(1s);
        EXPECT_EQ(grabsOf(kLogin), 0) << "the server grants no grab before the window is mapped";
        EXPECT_EQ(guard.keyboardHolder(), 0u);

        windows.refusalsLeft = c.refusals;
        windows.states[kLogin].viewable = true;
        time.scheduler.advance(KioskGuard::kInterval * c.refusals);
        EXPECT_EQ(guard.keyboardHolder(), 0u) << "still refused";
        time.scheduler.advance(KioskGuard::kInterval);
        EXPECT_EQ(grabsOf(kLogin), c.refusals + 1) << "one attempt a tick";
        EXPECT_EQ(guard.keyboardHolder(), kLogin);
        EXPECT_EQ(reports.size(), c.reports) << reports.join(QLatin1Char('\n')).toStdString();

        // Held for the run: taken again every tick, as the server drops it when its window goes.
        time.scheduler.advance(KioskGuard::kInterval * 10);
        EXPECT_EQ(grabsOf(kLogin), c.refusals + 11);
        EXPECT_EQ(reports.size(), c.reports);
        windows.windows.clear();
        time.scheduler.advance(KioskGuard::kInterval);
    }
}

TEST_F(KioskGuardTest, TheGrabMovesToTheWindowThatTakesOverTheFlow)
{
    carryFlow(kLogin, true);
    time.scheduler.advance(KioskGuard::kInterval);
    ASSERT_EQ(guard.keyboardHolder(), kLogin);
    // Another program holds the keyboard for a while.
    constexpr int kRefusals = KioskGuard::kRefusalsReported * 3 / 4;
    windows.refusalsLeft = kRefusals;
    time.scheduler.advance(KioskGuard::kInterval * kRefusals);
    EXPECT_EQ(guard.keyboardHolder(), 0u);

    // The wizard takes over before it is mapped: no grab for it yet, none asked back for the login.
    carryFlow(kWizard, false);
    windows.grabs.clear();
    time.scheduler.advance(KioskGuard::kInterval * 5);
    EXPECT_EQ(guard.keyboardHolder(), 0u);
    EXPECT_TRUE(windows.grabs.empty());

    windows.refusalsLeft = kRefusals;
    windows.states[kWizard].viewable = true;
    time.scheduler.advance(KioskGuard::kInterval * kRefusals);
    EXPECT_EQ(guard.keyboardHolder(), 0u);
    time.scheduler.advance(KioskGuard::kInterval);
    EXPECT_EQ(guard.keyboardHolder(), kWizard);
    EXPECT_EQ(grabsOf(kWizard), kRefusals + 1);
    EXPECT_EQ(grabsOf(kLogin), 0) << "the window that handed over is not grabbed again";
    EXPECT_TRUE(reports.isEmpty()) << "refusals count afresh for each window: "
                                   << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(KioskGuardTest, EachLockedWindowIsBroughtBackButOnlyTheFlowIsActivated)
{
    KioskWindowState minimised = shown();
    minimised.viewable = false;
    minimised.minimised = true;
    constexpr KioskWindowId kBackdrop = 20;
    windows.windows = {{kLogin, false, true}, {kBackdrop, true, false}};
    windows.states[kLogin] = minimised;
    windows.states[kBackdrop] = minimised;
    time.scheduler.advance(KioskGuard::kInterval);

    KioskRepairs login;
    login.unminimise = login.activate = true;
    KioskRepairs backdrop;
    backdrop.unminimise = backdrop.fullScreen = true;
    ASSERT_EQ(windows.broughtBack.size(), 2u);
    EXPECT_EQ(windows.broughtBack[0], std::make_pair(kLogin, login));
    EXPECT_EQ(windows.broughtBack[1], std::make_pair(kBackdrop, backdrop));
    EXPECT_TRUE(grabsOf(kLogin) == 0) << "no grab for a window that is not shown";

    windows.states[kLogin] = shown();
    windows.states[kBackdrop] = shown();
    windows.states[kBackdrop].fullScreen = true;
    windows.broughtBack.clear();
    time.scheduler.advance(KioskGuard::kInterval * 10);
    EXPECT_TRUE(windows.broughtBack.empty()) << "windows in place are left alone";
}

// What each way of hiding a window asks of the window manager.
TEST(KioskRepairs, UndoWhatHidesTheWindow)
{
    const auto with = [](auto change) {
        KioskWindowState s = shown();
        change(s);
        return s;
    };
    KioskRepairs none;
    KioskRepairs activate;
    activate.activate = true;
    KioskRepairs fromDesktop = activate;
    fromDesktop.toCurrentDesktop = true;
    KioskRepairs showDesktop = activate;
    showDesktop.leaveShownDesktop = true;
    KioskRepairs fullScreen;
    fullScreen.fullScreen = true;
    KioskRepairs above;
    above.above = true;

    const struct {
        const char* name;
        KioskWindowState state;
        bool wantsFullScreen;
        bool carriesFlow;
        KioskRepairs expected;
    } cases[] = {
        {"in place", shown(), false, true, none},
        {"no window manager", with([](auto& s) { s = KioskWindowState{}; }), true, true, none},
        {"not mapped yet", with([](auto& s) { s.viewable = s.active = s.above = s.skipsTaskbar = false; }), false, true, none},
        {"on another desktop", with([](auto& s) { s.viewable = false; s.onOtherDesktop = true; }), false, true, fromDesktop},
        {"desktop shown", with([](auto& s) { s.viewable = false; s.desktopShown = true; }), false, true, showDesktop},
        {"another window active", with([](auto& s) { s.active = false; }), false, true, activate},
        {"covered by a window put above", with([](auto& s) { s.covered = true; }), false, true, activate},
        {"out of full screen", shown(), true, false, fullScreen},
        {"out of the top layer", with([](auto& s) { s.above = false; }), false, false, above},
        {"backdrop not active", with([](auto& s) { s.active = false; s.fullScreen = true; }), true, false, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KioskRepairs::needed(c.state, c.wantsFullScreen, c.carriesFlow), c.expected);
    }
}

}  // namespace
