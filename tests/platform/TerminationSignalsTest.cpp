#include "platform/termination/TerminationSignals.h"

#include "common/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace velmora;

namespace {

// Each signal a logout, a kill or Ctrl-C sends arrives as a request; a signal left to its default
// action would end this test program instead.
class TerminationSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalsTest, TheSignalBecomesATerminationRequest)
{
    platform::TerminationSignals signals;
    QList<int> requested;
    QObject::connect(&signals, &platform::TerminationRequests::terminationRequested,
                     [&](int number) { requested.append(number); });
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !requested.isEmpty(); }));
    EXPECT_EQ(requested, QList<int>{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
