/*
 * Tests the kiosk guard against a fake window system whose window list, states and answers each
 * test sets by hand, advancing virtual time so the guard runs one check pass per kInterval. The
 * fixture starts a guard that reports into a string list. Tests place a flow window and sometimes
 * a backdrop, change their states, and count the repair requests the fake records in broughtBack,
 * along with keyboard grabs. The guard cases cover the keyboard grab, the order and pacing of
 * repairs, windows hidden, reparented or covered by other programs, and repeated focus theft; the
 * last test checks KioskRepairs::needed directly, state by state.
 */
#include "platform/kiosk/FakeKioskWindowSystem.h"
#include "platform/kiosk/KioskGuard.h"

#include "common/VirtualTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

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
    // KioskRepairs::needed asks nothing for this state on a flow window that need not be full
    // screen.
    s.managed = s.viewable = s.above = s.skipsTaskbar = s.active = true;
    return s;
}

class KioskGuardTest : public ::testing::Test {
protected:
    void SetUp() override { guard.start(); }

    // Makes window the only listed window, entered as the flow windows are, and either shown or,
    // when viewable is false, unmapped like a window not mapped yet.
    void carryFlow(KioskWindowId window, bool viewable)
    {
        windows.windows = {{window, false, true}};
        KioskWindowState state = shown();
        state.viewable = viewable;
        state.unmapped = !viewable;
        windows.states[window] = state;
    }
    // Counts the repair requests recorded for one window, whatever they asked.
    int bringBacksOf(KioskWindowId window) const
    {
        return static_cast<int>(std::count_if(windows.broughtBack.begin(), windows.broughtBack.end(),
                                              [&](const auto& asked) { return asked.first == window; }));
    }

    test::VirtualTime time;
    FakeKioskWindowSystem windows;
    QStringList reports;
    // guard is declared after windows and reports, which it uses, so both are built before it and
    // destroyed after it.
    KioskGuard guard{windows, [this](const QString& line) { reports << line; }};
};

TEST_F(KioskGuardTest, HoldsTheKeyboardFromTheFirstShownWindowAndRetriesEachTickUntilGranted)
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
        // Each row gets a new guard; the fixture's guard is stopped so only the new one grabs, and
        // the counters are reset for it.
        KioskGuard fresh{windows, [this](const QString& line) { reports << line; }};
        fresh.start();
        guard.stop();
        windows.grabs = 0;
        reports.clear();
        // The flow window is listed but not yet shown, so for a full second nothing is grabbed.
        carryFlow(kLogin, false);
        time.scheduler.advance(1s);
        EXPECT_EQ(windows.grabs, 0) << "nothing is held before the first window of the flow is shown";
        EXPECT_FALSE(fresh.holdsKeyboard());

        windows.refusalsLeft = c.refusals;
        windows.states[kLogin] = shown();
        // Each tick tries one grab, refused while refusalsLeft lasts; the next tick is granted, so
        // 5 refusals make 6 grabs.
        time.scheduler.advance(KioskGuard::kInterval * c.refusals);
        EXPECT_FALSE(fresh.holdsKeyboard()) << "still refused";
        time.scheduler.advance(KioskGuard::kInterval);
        EXPECT_EQ(windows.grabs, c.refusals + 1) << "one attempt a tick";
        EXPECT_TRUE(fresh.holdsKeyboard());
        EXPECT_EQ(reports.size(), c.reports) << reports.join(QLatin1Char('\n')).toStdString();

        // Held for the run, whatever happens to the windows: taken again every tick (the client's
        // own menus give it back when they close), with no window shown or between two windows.
        time.scheduler.advance(KioskGuard::kInterval * 10);
        windows.windows.clear();
        time.scheduler.advance(KioskGuard::kInterval * 10);
        carryFlow(kWizard, false);
        time.scheduler.advance(KioskGuard::kInterval * 10);
        // Thirty more ticks, one grab each, through a shown window, no window and one not yet
        // shown: 0 refusals give 1 + 30 = 31 grabs, 5 give 6 + 30 = 36.
        EXPECT_EQ(windows.grabs, c.refusals + 31);
        EXPECT_TRUE(fresh.holdsKeyboard());
        EXPECT_EQ(reports.size(), c.reports);
    }
}

TEST_F(KioskGuardTest, EachLockedWindowIsBroughtBackTheBackdropFirstAndOnlyTheFlowIsActivated)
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
    // One pass repairs both: the backdrop is unminimised and made full screen without being
    // activated, and only the login window is activated.
    ASSERT_EQ(windows.broughtBack.size(), 2u);
    EXPECT_EQ(windows.broughtBack[0], std::make_pair(kBackdrop, backdrop)) << "raised first, it stays behind";
    EXPECT_EQ(windows.broughtBack[1], std::make_pair(kLogin, login));
    EXPECT_EQ(windows.grabs, 0) << "no grab before a window of the flow is shown";

    // The backdrop counts as in place only once it is also full screen.
    windows.states[kLogin] = shown();
    windows.states[kBackdrop] = shown();
    windows.states[kBackdrop].fullScreen = true;
    windows.broughtBack.clear();
    time.scheduler.advance(KioskGuard::kInterval * 10);
    EXPECT_TRUE(windows.broughtBack.empty()) << "windows in place are left alone";
}

TEST_F(KioskGuardTest, AWindowUnmappedByAnotherProgramIsShownAgainButNotOneYetToShow)
{
    carryFlow(kLogin, false);
    time.scheduler.advance(KioskGuard::kInterval * 10);
    // A window never shown is not treated as hidden, however long it stays unmapped.
    EXPECT_EQ(bringBacksOf(kLogin), 0) << "a window not yet mapped is left to finish showing";

    windows.states[kLogin] = shown();
    time.scheduler.advance(KioskGuard::kInterval);
    KioskWindowState unmapped = shown();
    unmapped.viewable = unmapped.active = false;
    unmapped.unmapped = true;
    windows.states[kLogin] = unmapped;
    // The first pass that finds it unmapped asks nothing; a second pass in a row asks for it to be
    // mapped and activated.
    time.scheduler.advance(KioskGuard::kInterval);
    EXPECT_EQ(bringBacksOf(kLogin), 0) << "the client itself may have just hidden it";
    time.scheduler.advance(KioskGuard::kInterval);
    ASSERT_EQ(bringBacksOf(kLogin), 1);
    EXPECT_TRUE(windows.broughtBack.back().second.map);
    EXPECT_TRUE(windows.broughtBack.back().second.activate);
}

TEST_F(KioskGuardTest, AWindowWhoseFrameAnotherProgramUnmappedIsWithdrawnAndShownAgain)
{
    carryFlow(kLogin, true);
    KioskWindowState inHiddenFrame = shown();
    inHiddenFrame.viewable = inHiddenFrame.active = false;
    inHiddenFrame.unviewable = true;
    windows.states[kLogin] = inHiddenFrame;
    // Not viewable in a hidden frame from the start, it is left alone for ten passes because it
    // has never been shown.
    time.scheduler.advance(KioskGuard::kInterval * 10);
    EXPECT_EQ(bringBacksOf(kLogin), 0) << "a window the manager has yet to show in its frame is left alone";

    windows.states[kLogin] = shown();
    time.scheduler.advance(KioskGuard::kInterval);
    windows.states[kLogin] = inHiddenFrame;
    time.scheduler.advance(KioskGuard::kInterval);
    EXPECT_EQ(bringBacksOf(kLogin), 0) << "the manager may be about to map the frame";
    // At the second pass in a row it is asked to be managed again rather than mapped.
    time.scheduler.advance(KioskGuard::kInterval);
    ASSERT_EQ(bringBacksOf(kLogin), 1);
    EXPECT_TRUE(windows.broughtBack.back().second.remanage);

    // Withdrawn, the manager lets it go; unmapped at two passes, it is mapped for the manager again.
    KioskWindowState withdrawn = inHiddenFrame;
    withdrawn.unviewable = false;
    withdrawn.unmapped = true;
    windows.states[kLogin] = withdrawn;
    // Two passes unmapped after that bring a second request, this time to map and activate it.
    time.scheduler.advance(KioskGuard::kInterval * 2);
    ASSERT_EQ(bringBacksOf(kLogin), 2);
    EXPECT_TRUE(windows.broughtBack.back().second.map);
    EXPECT_TRUE(windows.broughtBack.back().second.activate);
}

TEST_F(KioskGuardTest, AWindowTakenIntoAnotherProgramsWindowGoesBackToTheRootWhereItWas)
{
    carryFlow(kLogin, true);
    windows.states[kLogin].origin = QPoint(585, 277);
    // Two passes let the guard see the window at its own position before it is taken.
    time.scheduler.advance(KioskGuard::kInterval * 2);
    KioskWindowState taken = shown();
    taken.foreignParent = true;
    taken.origin = QPoint(40, 62);  // where the other program's window is
    windows.states[kLogin] = taken;
    time.scheduler.advance(KioskGuard::kInterval);
    ASSERT_EQ(bringBacksOf(kLogin), 1) << "at once: nothing of the client's puts its window there";
    KioskRepairs toRoot;
    toRoot.toRoot = true;
    // backAt is the position last seen before the window was taken, not its origin inside the
    // other program's window.
    toRoot.backAt = QPoint(585, 277);
    EXPECT_EQ(windows.broughtBack.back().second, toRoot);
}

TEST_F(KioskGuardTest, OtherProgramsWindowsOverTheFlowArePushedUnderButNotTheBackdrop)
{
    constexpr KioskWindowId kBackdrop = 20;
    constexpr KioskWindowId kOther = 98;
    windows.windows = {{kLogin, false, true}, {kBackdrop, true, false, true}};
    windows.states[kBackdrop] = shown();
    windows.states[kBackdrop].fullScreen = true;
    windows.states[kLogin] = shown();
    // Covered by two windows: the client's own backdrop and another program's window.
    windows.states[kLogin].covered = true;
    windows.states[kLogin].othersOver = {kBackdrop, kOther};
    time.scheduler.advance(KioskGuard::kInterval);
    ASSERT_EQ(bringBacksOf(kLogin), 1);
    const KioskRepairs& asked = windows.broughtBack.back().second;
    // Both covering windows are lowered, but only the other program's is pushed under.
    EXPECT_EQ(asked.lowerOthers, (std::vector<KioskWindowId>{kBackdrop, kOther}));
    EXPECT_EQ(asked.pushUnder, std::vector<KioskWindowId>{kOther}) << "the backdrop stays in the top layer";
}

TEST_F(KioskGuardTest, TheBackdropPutBackIntoTheTopLayerHasTheFlowRaisedOverItInTheSamePass)
{
    constexpr KioskWindowId kBackdrop = 20;
    windows.windows = {{kLogin, false, true}, {kBackdrop, true, false, true}};
    windows.states[kLogin] = shown();
    windows.states[kBackdrop] = shown();
    windows.states[kBackdrop].fullScreen = true;
    windows.states[kBackdrop].above = false;
    // The backdrop is full screen but out of the top layer: in one pass it is put back above, and
    // the login window is raised over it right after.
    time.scheduler.advance(KioskGuard::kInterval);
    ASSERT_EQ(windows.broughtBack.size(), 2u);
    EXPECT_EQ(windows.broughtBack[0].first, kBackdrop);
    EXPECT_TRUE(windows.broughtBack[0].second.above);
    EXPECT_EQ(windows.broughtBack[1].first, kLogin);
    EXPECT_TRUE(windows.broughtBack[1].second.raise);

    // Nothing lifted: the flow in place is left alone.
    windows.states[kBackdrop].above = true;
    windows.broughtBack.clear();
    time.scheduler.advance(KioskGuard::kInterval);
    EXPECT_TRUE(windows.broughtBack.empty());
}

TEST_F(KioskGuardTest, ARequestTheManagerIgnoresIsAskedAgainOnlyEachSecond)
{
    KioskWindowState notAbove = shown();
    notAbove.above = false;
    windows.windows = {{kLogin, false, true}};
    windows.states[kLogin] = notAbove;
    // A state that stays wrong is asked about once every kRepeatAfter passes, so 3 × kRepeatAfter
    // passes give 3 requests.
    time.scheduler.advance(KioskGuard::kInterval * KioskGuard::kRepeatAfter * 3);
    EXPECT_EQ(bringBacksOf(kLogin), 3);

    // Something else goes wrong meanwhile: asked at once.
    windows.states[kLogin].active = false;
    time.scheduler.advance(KioskGuard::kInterval);
    // The new fault brings a fourth request in the very next pass, not kRepeatAfter passes later,
    // and it asks for activation.
    EXPECT_EQ(bringBacksOf(kLogin), 4);
    EXPECT_TRUE(windows.broughtBack.back().second.activate);
}

TEST_F(KioskGuardTest, AProgramThatKeepsTakingTheFocusIsRefusedItButNotOneActivatedOnce)
{
    constexpr KioskWindowId kOther = 98;
    constexpr KioskWindowId kBackdrop = 20;
    // Joins copies of a pattern of active windows, one entry per pass.
    const auto repeat = [](std::vector<KioskWindowId> pattern, int times) {
        std::vector<KioskWindowId> all;
        for (int i = 0; i < times; ++i)
            all.insert(all.end(), pattern.begin(), pattern.end());
        return all;
    };
    std::vector<KioskWindowId> nowAndThen = repeat({kOther}, 3);
    // Three passes with another program active, then kActiveSpan passes with the flow active; four
    // such groups must stay unrefused, so activations kActiveSpan passes apart don't add up to a
    // refusal.
    nowAndThen.resize(nowAndThen.size() + KioskGuard::kActiveSpan, 0);
    // A refusal is expected only when another program takes the focus kActivePassesRefused times,
    // even with the flow active in between; kActivePassesRefused − 1 passes in a row, or the
    // backdrop doing the same, bring none.
    const struct {
        const char* name;
        std::vector<KioskWindowId> activeAtPass;  // 0: the flow is active
        bool refused;
    } cases[] = {
        {"takes it back at every other pass", repeat({kOther, 0}, KioskGuard::kActivePassesRefused), true},
        {"one activation a slow manager undoes in 0.45 s",
         repeat({kOther}, KioskGuard::kActivePassesRefused - 1), false},
        {"activated now and then, never so often within 2 s", repeat(nowAndThen, 4), false},
        {"the client's own backdrop", repeat({kBackdrop, 0}, KioskGuard::kActivePassesRefused), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKioskWindowSystem system;
        // Each row uses its own fake and guard, with no report sink, and calls check() directly,
        // one pass per entry, without the scheduler.
        KioskGuard fresh(system);
        system.windows = {{kLogin, false, true}, {kBackdrop, true, false, true}};
        system.states[kBackdrop] = shown();
        system.states[kBackdrop].fullScreen = true;
        std::optional<KioskRepairs> refusing;
        for (const KioskWindowId active : c.activeAtPass) {
            system.states[kLogin] = shown();
            // activeOther names the active window; when it is 0 the flow window itself is active.
            system.states[kLogin].active = active == 0;
            system.states[kLogin].activeOther = active;
            system.broughtBack.clear();
            fresh.check();
            // Keeps the first request that refuses someone the focus, for the checks below.
            for (const auto& [window, repairs] : system.broughtBack) {
                if (!refusing && !repairs.refuseFocusOf.empty())
                    refusing = repairs;
            }
        }
        EXPECT_EQ(refusing.has_value(), c.refused);
        if (refusing) {
            EXPECT_EQ(refusing->refuseFocusOf, std::vector<KioskWindowId>{kOther});
            EXPECT_TRUE(refusing->activate) << "the flow is made active in the same request";
        }
    }
}

// What each way of hiding a window asks of the window manager.
TEST(KioskRepairs, UndoWhatHidesTheWindow)
{
    // Builds a shown() state with one change applied.
    const auto with = [](auto change) {
        KioskWindowState s = shown();
        change(s);
        return s;
    };
    // Expected requests; those that must also make the flow active are built on top of the plain
    // activation.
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
    KioskRepairs overPanels;
    overPanels.overPanels = true;
    KioskRepairs notBelow;
    notBelow.notBelow = true;
    KioskRepairs raise;
    raise.raise = true;
    KioskRepairs lower = activate;
    lower.lowerOthers = {98, 99};
    KioskRepairs detach = lower;
    detach.detachTransients = {99};
    KioskRepairs raiseBackdrop = raise;
    raiseBackdrop.lowerOthers = {98};
    KioskRepairs remap = activate;
    remap.map = true;
    KioskRepairs takeFocus;
    takeFocus.takeFocus = true;

    // Read together: not mapped yet and unmapped by another program, like the two frame rows,
    // differ only in shownBefore, so a hidden state counts only for a window shown before; full
    // screen out of the top layer asks nothing unless keepsAbove is set; in every row the
    // backdrop, not carrying the flow, is neither activated nor given the focus.
    const struct {
        const char* name;
        KioskWindowState state;
        bool wantsFullScreen;
        bool carriesFlow;
        KioskRepairs expected;
        // Rows that leave out the last two fields pass false for both.
        bool shownBefore = false;
        bool keepsAbove = false;
    } cases[] = {
        {"in place", shown(), false, true, none},
        {"no window manager", with([](auto& s) { s = KioskWindowState{}; }), true, true, none},
        {"not mapped yet", with([](auto& s) { s.viewable = s.active = s.above = s.skipsTaskbar = false; s.unmapped = true; }), false, true, none},
        {"on another desktop", with([](auto& s) { s.viewable = false; s.onOtherDesktop = true; }), false, true, fromDesktop},
        {"desktop shown", with([](auto& s) { s.viewable = false; s.desktopShown = true; }), false, true, showDesktop},
        {"another window active", with([](auto& s) { s.active = false; }), false, true, activate},
        {"active, the focus in another program's window", with([](auto& s) { s.focusElsewhere = true; }), false, true,
         takeFocus},
        {"another window active and focused", with([](auto& s) { s.active = false; s.focusElsewhere = true; }), false,
         true, activate},
        {"the backdrop, the focus elsewhere", with([](auto& s) { s.focusElsewhere = true; }), false, false, none},
        {"covered by windows put above", with([](auto& s) { s.covered = true; s.othersOver = {98, 99}; }), false, true,
         lower},
        {"out of full screen", shown(), true, false, fullScreen},
        {"out of the top layer", with([](auto& s) { s.above = false; }), false, false, above},
        {"full screen, out of the top layer", with([](auto& s) { s.above = false; s.fullScreen = true; }), true, false,
         none},
        {"backdrop of a window of one size, out of the top layer",
         with([](auto& s) { s.above = false; s.fullScreen = true; }), true, false, above, false, true},
        {"backdrop under the panels of a manager that publishes its layers",
         with([](auto& s) { s.above = false; s.fullScreen = true; s.overPanels = false; }), true, false, overPanels,
         false, true},
        {"backdrop over the panels of a manager that publishes its layers",
         with([](auto& s) { s.above = false; s.fullScreen = true; s.overPanels = true; }), true, false, none, false,
         true},
        {"window of one size in a published layer under the panels",
         with([](auto& s) { s.above = false; s.overPanels = false; }), false, false, above},
        {"backdrop not active", with([](auto& s) { s.active = false; s.fullScreen = true; }), true, false, none},
        {"put below", with([](auto& s) { s.below = true; }), false, false, notBelow},
        {"backdrop covered", with([](auto& s) { s.covered = true; s.othersOver = {98}; s.fullScreen = true; }), true,
         false, raiseBackdrop},
        {"covered by another program's transient",
         with([](auto& s) { s.covered = true; s.othersOver = {98, 99}; s.transientsOver = {99}; }), false, true, detach},
        {"unmapped by another program", with([](auto& s) { s.viewable = s.active = false; s.unmapped = true; }),
         false, true, remap, true},
        {"in a frame another program unmapped",
         with([](auto& s) { s.viewable = s.active = false; s.unviewable = true; }), false, true,
         [] { KioskRepairs r; r.remanage = true; return r; }(), true},
        {"shown by a manager that let it go",
         with([](auto& s) { s.active = s.above = false; s.unheld = true; }), false, true,
         [] { KioskRepairs r; r.remanage = true; return r; }(), true},
        {"in a frame the manager has yet to show", with([](auto& s) { s.viewable = s.active = false; s.unviewable = true; }),
         false, true, none},
        {"in a hidden frame on another desktop",
         with([](auto& s) { s.viewable = false; s.unviewable = s.onOtherDesktop = true; }), false, true, fromDesktop,
         true},
        {"in a hidden frame, minimised",
         with([](auto& s) { s.viewable = false; s.unviewable = s.minimised = true; }), false, true,
         [] { KioskRepairs r; r.unminimise = r.activate = true; return r; }(), true},
        {"in another program's window", with([](auto& s) { s.foreignParent = true; s.active = s.above = false; }),
         true, true, [] { KioskRepairs r; r.toRoot = true; return r; }()},
        {"covered by notifications and transients of their own group",
         with([](auto& s) { s.covered = true; s.othersOver = {98, 99}; s.transientsOver = {99}; s.typedOver = {98}; }),
         false, true, [&] { KioskRepairs r = detach; r.retypeOthers = {98}; return r; }()},
        {"minimised, not unmapped", with([](auto& s) { s.viewable = false; s.unmapped = s.minimised = true; }),
         false, true, [] { KioskRepairs r; r.unminimise = r.activate = true; return r; }(), true},
    };
    // Some rows fix precedence: an empty state from no window manager asks nothing even when full
    // screen is wanted, a minimised window is unminimised and activated even when also unmapped or
    // in a hidden frame, and a window in another program's window is only sent back to the root.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KioskRepairs::needed(c.state, c.wantsFullScreen, c.carriesFlow, c.shownBefore, c.keepsAbove),
                  c.expected);
    }
}

}  // namespace
