/*
 * Drives ThreeStateButton with synthetic enter, leave, press, move and release events. It checks
 * the resulting numeric state (0 normal, 1 hover, 2 highlight, 3 selected, going by the case
 * names), the selection, the clicked signal and posts of "show_auth_msg". The fixture installs a
 * VirtualScheduler as the shared scheduler, so the button's deferred action only runs when a test
 * calls runDue after sending its events. ButtonStateMachine is also tested on its own through the
 * flags each step returns. The last group checks default looks, when stored looks are applied, and
 * how images persist across states.
 */
#include "runtime/NotificationCenter.h"
#include "runtime/VirtualScheduler.h"
#include "widgets/ButtonStateMachine.h"
#include "widgets/ColorHex.h"
#include "widgets/ThreeStateButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// The pointer steps a case can send. Press and moves report the left button held; releases report
// none held.
enum class Ev { Enter, Leave, Press, MoveOutside, MoveInside, ReleaseInside, ReleaseOutside };

// A button in a window, with the shared scheduler on virtual time and counters for its action and
// for "show_auth_msg".
class ButtonFixture : public ::testing::Test {
protected:
    // The scheduler is installed before the button is made, so any action the button defers lands
    // on virtual time.
    void SetUp() override
    {
        Scheduler::setShared(&scheduler);
        host = std::make_unique<QWidget>();
        host->resize(200, 100);
        button = new ThreeStateButton(host.get());
        button->setGeometry(10, 10, 100, 40);
        // Counts clicked signals so a test can tell whether the deferred action ran.
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++actions; });
        // The token keeps the observer registered. Each post is counted and must carry no object.
        authToken = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("show_auth_msg"), [this](const Notification& n) {
                ++authPosts;
                EXPECT_FALSE(n.object.isValid());
            });
    }
    // Destroying the host also deletes the button it parents.
    void TearDown() override
    {
        host.reset();
    }

    // Events go straight to the button through sendEvent, bypassing the window system. (50, 20) is
    // inside the 100x40 button; (150, 20) is outside it on the right. Both points are in button
    // coordinates.
    void send(Ev ev)
    {
        const QPointF inside(50, 20);
        const QPointF outside(150, 20);
        auto mouse = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            // The fourth argument is the button that changed; the fifth is the set still held
            // after the event.
            QMouseEvent event(type, pos, button->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        };
        switch (ev) {
        case Ev::Enter: {
            QEnterEvent event(inside, inside, button->mapToGlobal(inside));
            QApplication::sendEvent(button, &event);
            break;
        }
        case Ev::Leave: {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(button, &event);
            break;
        }
        case Ev::Press:
            mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
            break;
        case Ev::MoveOutside:
            mouse(QEvent::MouseMove, outside, Qt::LeftButton);
            break;
        case Ev::MoveInside:
            mouse(QEvent::MouseMove, inside, Qt::LeftButton);
            break;
        case Ev::ReleaseInside:
            mouse(QEvent::MouseButtonRelease, inside, Qt::NoButton);
            break;
        case Ev::ReleaseOutside:
            mouse(QEvent::MouseButtonRelease, outside, Qt::NoButton);
            break;
        }
    }

    VirtualScheduler scheduler;
    std::unique_ptr<QWidget> host;
    ThreeStateButton* button = nullptr;
    ObserverToken authToken;
    int actions = 0;
    int authPosts = 0;
};

// One row of the state table: setup flags, the events to send in order, then the expected state,
// selection and counter values after runDue.
struct StateCase {
    std::string name;
    bool callSetEnabled;  // false: the button as created
    bool enabled;
    bool canSelected;
    std::vector<Ev> events;
    // Expected buttonState value once all events and the deferred action have run.
    quint64 state;
    bool selected;
    int actions;
    int authPosts;
};

// Listings and failures name the case rather than dump its bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each StateCase runs on a fresh fixture, so no state leaks between rows.
class ButtonStateTable : public ButtonFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ButtonStateTable, EventsLeadToState)
{
    const StateCase& c = GetParam();
    // When this is skipped the button keeps its created enabled flag, which the defaults test
    // shows to be off.
    if (c.callSetEnabled)
        button->setEnabled(c.enabled);
    button->setCanSelected(c.canSelected);
    for (Ev ev : c.events)
        send(ev);

    // The action waits for the next turn of the main loop.
    EXPECT_EQ(actions, 0);
    // Runs the deferred action, if one was queued, so the counters can be checked.
    scheduler.runDue();

    EXPECT_EQ(button->buttonState(), c.state);
    EXPECT_EQ(button->isSelected(), c.selected);
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(authPosts, c.authPosts);
}

using E = Ev;
// Rows worth noting: a new or disabled button never acts and posts one auth message instead, but a
// disabled one still ends looking selected. A release outside after a press still acts, but the
// button ends normal. Dragging back inside before release selects. Once selected, a further press
// and a leave keep it selected.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ButtonStateTable,
    ::testing::Values(
        StateCase{"NewButtonOnlyAsksForAuth", false, false, true, {E::Enter, E::Press, E::ReleaseInside}, 0, false, 0, 1},
        StateCase{"EnterShowsHover", true, true, true, {E::Enter}, 1, false, 0, 0},
        StateCase{"LeaveShowsNormal", true, true, true, {E::Enter, E::Leave}, 0, false, 0, 0},
        StateCase{"PressShowsHighlight", true, true, true, {E::Enter, E::Press}, 2, false, 0, 0},
        StateCase{"ClickSelects", true, true, true, {E::Enter, E::Press, E::ReleaseInside}, 3, true, 1, 0},
        StateCase{"SecondClickUnselects", true, true, true,
                  {E::Enter, E::Press, E::ReleaseInside, E::Press, E::ReleaseInside}, 0, false, 2, 0},
        StateCase{"NotSelectableClickEndsNormal", true, true, false, {E::Enter, E::Press, E::ReleaseInside}, 0, false, 1, 0},
        StateCase{"ReleaseAfterLeavingStillActs", true, true, true,
                  {E::Enter, E::Press, E::MoveOutside, E::ReleaseOutside}, 0, false, 1, 0},
        StateCase{"ReleaseOutsideWithoutMoveStillActs", true, true, true, {E::Enter, E::Press, E::ReleaseOutside}, 0, false, 1, 0},
        StateCase{"DraggedBackInSelects", true, true, true,
                  {E::Enter, E::Press, E::MoveOutside, E::MoveInside, E::ReleaseInside}, 3, true, 1, 0},
        StateCase{"DisabledLooksSelectedAndAsksForAuth", true, false, true,
                  {E::Enter, E::Press, E::ReleaseInside}, 3, true, 0, 1},
        StateCase{"SelectedIgnoresPressAndLeave", true, true, true,
                  {E::Enter, E::Press, E::ReleaseInside, E::Press, E::Leave}, 3, true, 1, 0}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// The false passed to pressed and released is the toolkit flag. With it the press changes no look,
// and the release neither acts nor posts, leaving the hover state.
TEST(ButtonStateMachine, ToolkitDisabledButtonIgnoresPressAndRelease)
{
    ButtonStateMachine machine;
    machine.setEnabled(true);
    machine.pointerEntered();
    EXPECT_FALSE(machine.pressed(false).lookChanged);
    const auto release = machine.released(false);
    EXPECT_FALSE(release.runAction);
    EXPECT_FALSE(release.postAuthMessage);
    EXPECT_EQ(machine.buttonState(), ButtonStateHover);

    // Without its own enabled flag the release asks for auth whatever the toolkit flag says.
    machine.setEnabled(false);
    EXPECT_TRUE(machine.released(false).postAuthMessage);
}

// Setting 0 when already 0, or the out-of-range 7, reports no change. 3 sets the selection and 1
// clears it.
TEST(ButtonStateMachine, SameOrUnknownStateChangesNothing)
{
    ButtonStateMachine machine;
    EXPECT_FALSE(machine.setButtonState(0).lookChanged);
    EXPECT_FALSE(machine.setButtonState(7).lookChanged);
    EXPECT_TRUE(machine.setButtonState(3).lookChanged);
    EXPECT_TRUE(machine.isSelected());
    EXPECT_TRUE(machine.setButtonState(1).lookChanged);
    EXPECT_FALSE(machine.isSelected());
}

// A click on a non-selectable button returns it to state 0 even though the pointer is still over
// it, yet hover() stays true. The hover look 1 only comes back after a leave and a fresh enter.
TEST_F(ButtonFixture, HoverLookReturnsOnlyWithNextEntry)
{
    button->setEnabled(true);
    button->setCanSelected(false);
    send(Ev::Enter);
    send(Ev::Press);
    send(Ev::ReleaseInside);
    EXPECT_EQ(button->buttonState(), 0u);
    EXPECT_TRUE(button->hover());
    send(Ev::Leave);
    send(Ev::Enter);
    EXPECT_EQ(button->buttonState(), 1u);
}

// The host, and with it the button, is deleted while the action is still queued, so running the
// scheduler must not reach the counter.
TEST_F(ButtonFixture, ActionNeverReachesADeletedButtonsReceivers)
{
    button->setEnabled(true);
    send(Ev::Enter);
    send(Ev::Press);
    send(Ev::ReleaseInside);
    host.reset();
    scheduler.runDue();
    EXPECT_EQ(actions, 0);
}

// --- looks ---

TEST_F(ButtonFixture, DefaultsShowOnceInAParent)
{
    // A parentless button shows no background colour until it is put in a parent.
    ThreeStateButton loose;
    EXPECT_FALSE(loose.shownLook().backgroundColor.isValid());
    loose.setParent(host.get());
    EXPECT_EQ(loose.shownLook().backgroundColor, ColorHex::colorWithRGB(0xF2F3FA));
    loose.setParent(nullptr);

    // Default looks: the selected state has a 2-wide border, the highlight state has its own
    // background, and the button is selectable but starts disabled.
    EXPECT_EQ(button->look(3).borderWidth, 2.0);
    EXPECT_EQ(button->look(3).borderColor, ColorHex::colorWithRGB(0x6482FA));
    EXPECT_EQ(button->look(2).backgroundColor, ColorHex::colorWithRGB(0xE8E9EB));
    EXPECT_TRUE(button->canSelected());
    EXPECT_FALSE(button->buttonEnabled());
}

TEST_F(ButtonFixture, StoredLookShowsOnlyWhenALookIsApplied)
{
    const QColor red(Qt::red);
    button->setBackgroundNormalColor(red);
    button->setButtonState(0);  // the same state: nothing re-applied
    EXPECT_NE(button->shownLook().backgroundColor, red);
    // setHasBorder re-applies the current state's look, so the stored red shows now.
    button->setHasBorder(false);
    EXPECT_EQ(button->shownLook().backgroundColor, red);
}

TEST_F(ButtonFixture, BorderlessButtonHasSquareCorners)
{
    button->setCornerNormalRadius(6);
    button->setCornerSelectedRadius(8);
    // Without a border, the shown radius and border width are 0 whatever radii are stored. With a
    // border, the normal radius 6 shows in state 0, and the selected radius 8 with width 2 shows
    // in state 3.
    button->setHasBorder(false);
    EXPECT_EQ(button->shownLook().cornerRadius, 0.0);
    EXPECT_EQ(button->shownLook().borderWidth, 0.0);
    button->setHasBorder(true);
    EXPECT_EQ(button->shownLook().cornerRadius, 6.0);
    button->setButtonState(3);
    EXPECT_EQ(button->shownLook().cornerRadius, 8.0);
    EXPECT_EQ(button->shownLook().borderWidth, 2.0);
}

TEST_F(ButtonFixture, TitleSetWhileSelectedShowsNormalColourUntilNextLook)
{
    // setTitle colours the title with state 0's title colour even while state 3 is shown. The
    // selected colour only returns after moving to another state and back, because setting the
    // same state applies nothing.
    button->setButtonState(3);
    button->setTitle(QStringLiteral("确定"));
    EXPECT_EQ(button->titleColor(), button->look(0).titleColor);
    button->setButtonState(1);
    button->setButtonState(3);
    EXPECT_EQ(button->titleColor(), button->look(3).titleColor);
}

TEST_F(ButtonFixture, ImageStaysUntilAnotherStateReplacesIt)
{
    QPixmap mic(16, 16);
    mic.fill(Qt::blue);
    QPixmap muted(16, 16);
    muted.fill(Qt::red);
    button->setNormalImage(mic);
    button->setSelectedImage(muted);
    button->setHasBorder(false);  // applies state 0
    EXPECT_EQ(button->shownLook().image.cacheKey(), mic.cacheKey());
    button->setButtonState(1);  // no hover image: the normal one stays
    EXPECT_EQ(button->shownLook().image.cacheKey(), mic.cacheKey());
    button->setButtonState(3);
    EXPECT_EQ(button->shownLook().image.cacheKey(), muted.cacheKey());
    button->setButtonState(1);
    EXPECT_EQ(button->shownLook().image.cacheKey(), muted.cacheKey());
}

}  // namespace
