/*
 * Tests three timer-driven parts against a loopback gateway and virtual time. TokenRefresher sends
 * an auth refresh after a period counted from its last start. VersionChecker posts an upgrade
 * notification only for a successful reply that asks for one. KeepInFront ticks at once and then
 * every 0.1 s, raising the app only while another window is in front.
 */
#include "app/KeepInFront.h"
#include "app/TokenRefresher.h"
#include "app/VersionChecker.h"
#include "platform/activation/FakeAppActivator.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "util/UtilTools.h"

#include "GatewayFixture.h"
#include "common/VirtualTime.h"
#include "common/WaitUntil.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using TokenRefreshTest = test::GatewayFixture;

TEST_F(TokenRefreshTest, RestartLeavesOneTimerCountingFromTheLastStart)
{
    server.replyJson("/examinee/api/auth/refresh", R"({"code":200})");
    test::VirtualTime time;
    TokenRefresher refresher;
    refresher.start();
    time.scheduler.advance(1000s);
    refresher.start();
    // After the restart, 559 s pass with no request; 1001 s more, 1560 s after the restart, bring
    // exactly one.
    time.scheduler.advance(559s);
    // The condition is always false, so this only pumps events for 50 ms, giving any stray request
    // time to arrive before the check.
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(server.requests("/examinee/api/auth/refresh").isEmpty()) << "restarting cancels the first timer";
    time.scheduler.advance(1001s);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests("/examinee/api/auth/refresh").size() == 1; }));
    const auto request = server.requests("/examinee/api/auth/refresh").first();
    EXPECT_EQ(request.query.queryItemValue("clienttype"), "mac");

    refresher.stop();
    // While stopped, a full 1560 s passes; the second request comes only from the timer started
    // afterwards.
    time.scheduler.advance(1560s);
    refresher.start();
    time.scheduler.advance(1560s);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests("/examinee/api/auth/refresh").size() == 2; }));
    test::waitUntil([] { return false; }, 50ms);
    // The count stays at two, so the stopped period sent nothing.
    EXPECT_EQ(server.requests("/examinee/api/auth/refresh").size(), 2) << "a paused tick sends nothing";
}

using VersionCheckTest = test::GatewayFixture;

TEST_F(VersionCheckTest, PostsUpgradeOnlyWhenAskedFor)
{
    struct Case {
        const char* reply;
        bool posted;
    };
    // The upgrade flag is accepted as the number 1 or the string "1"; a 0, a non-200 code or
    // missing data posts nothing.
    const Case cases[] = {
        {R"({"code":200,"data":{"upgrade":1,"url":"x"}})", true},
        {R"({"code":200,"data":{"upgrade":"1"}})", true},
        {R"({"code":200,"data":{"upgrade":0}})", false},
        {R"({"code":500,"data":{"upgrade":1}})", false},
        {R"({"code":200})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.replyJson("/examinee/api/common/version", c.reply);
        QVariant object;
        int posts = 0;
        ObserverToken token = NotificationCenter::defaultCenter().addObserver(
            "Notification_uploadApp", [&](const Notification& n) { ++posts, object = n.object; });
        const auto before = server.requests("/examinee/api/common/version").size();
        VersionChecker::check("100");
        ASSERT_TRUE(test::waitUntil([&] { return server.requests("/examinee/api/common/version").size() > before; }));
        // Waits up to 5 s when a post is expected; 100 ms is enough to show that none arrives.
        test::waitUntil([&] { return posts > 0; }, c.posted ? 5000ms : 100ms);
        EXPECT_EQ(posts, c.posted ? 1 : 0);
        const auto query = server.requests("/examinee/api/common/version").last().query;
        EXPECT_EQ(query.queryItemValue("terminal"), "mac");
        EXPECT_EQ(query.queryItemValue("versionNum"), "100");
    }
}

TEST(KeepInFrontTest, TicksAtOnceThenEveryTenthOfASecond)
{
    test::VirtualTime time;
    platform::FakeAppActivator activator;
    KeepInFront keep(activator);
    keep.stop();  // stopping when nothing runs does nothing
    keep.start();
    keep.start();  // a second start replaces the first
    // The first tick is immediate: one activation, not two, shows that the second start replaced
    // the first.
    time.scheduler.runDue();
    EXPECT_EQ(activator.activations, 1);
    time.scheduler.advance(1s);
    // One second at the 0.1 s cadence adds 10 ticks, giving 11.
    EXPECT_EQ(activator.activations, 11);
    keep.stop();
    time.scheduler.advance(1s);
    EXPECT_EQ(activator.activations, 11);
    EXPECT_FALSE(keep.running());
}

TEST(KeepInFrontTest, RaisesOnlyWhileAnotherWindowIsInFront)
{
    test::VirtualTime time;
    platform::FakeAppActivator activator;
    activator.inFront = true;
    KeepInFront keep(activator);
    keep.start();
    time.scheduler.advance(1s);
    EXPECT_EQ(activator.activations, 0) << "our window is in front: nothing to raise";

    activator.inFront = false;  // another application took the front
    // 300 ms is three ticks, and each one raises the app because it is no longer in front.
    time.scheduler.advance(300ms);
    EXPECT_EQ(activator.activations, 3) << "raised on every tick, the 0.1 s cadence kept";

    activator.inFront = true;
    time.scheduler.advance(1s);
    EXPECT_EQ(activator.activations, 3);
}

}  // namespace
