#include "app/FakePlatform.h"
#include "app/Services.h"
#include "network/clock/ServerClock.h"
#include "platform/processes/FakeProcessList.h"
#include "runtime/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(Services, ServeTheBackendsTheyWereMadeWith)
{
    FakePlatform fakes;
    Services services(fakes);
    ASSERT_NE(fakes.processes, nullptr);
    EXPECT_EQ(&platform::ProcessList::shared(), fakes.processes);
}

TEST(Services, AStandInWinsUntilTheDefaultsAreRestored)
{
    FakePlatform fakes;
    Services services(fakes);
    platform::FakeProcessList standIn;
    platform::ProcessList::setShared(&standIn);
    EXPECT_EQ(&platform::ProcessList::shared(), &standIn);

    services.restoreDefaults();
    EXPECT_EQ(&platform::ProcessList::shared(), fakes.processes) << "made afresh";
}

TEST(Services, RestoringTheDefaultsDropsTheirState)
{
    FakePlatform fakes;
    Services services(fakes);
    ServerClock::shared().synchronise(1'700'000'000'000);
    ObserverToken token = NotificationCenter::defaultCenter().addObserver("x", [](const Notification&) {});
    ASSERT_TRUE(ServerClock::shared().isSynchronised());

    services.restoreDefaults();
    EXPECT_FALSE(ServerClock::shared().isSynchronised());
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("x"), 0);
}

}  // namespace
