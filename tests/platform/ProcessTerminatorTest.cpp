#include "platform/processkill/LinuxProcessTerminator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace velmora;
using platform::TerminateResult;

namespace {

std::atomic<bool> g_terminated{false};

// Catches a SIGTERM the terminator should never have sent, so a fault fails the test instead of
// ending the test run.
class CatchSigterm {
public:
    CatchSigterm()
    {
        g_terminated = false;
        struct sigaction action {};
        action.sa_handler = [](int) { g_terminated = true; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &m_previous);
    }
    ~CatchSigterm() { ::sigaction(SIGTERM, &m_previous, nullptr); }

private:
    struct sigaction m_previous {};
};

// The id of another thread of this process addresses the whole process in kill(2).
TEST(LinuxProcessTerminatorTest, RefusesAThreadOfTheClient)
{
    const CatchSigterm guard;
    std::mutex mutex;
    std::condition_variable changed;
    pid_t threadId = 0;
    bool done = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        threadId = ::gettid();
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return threadId != 0; });
    }
    ASSERT_NE(threadId, ::getpid());

    const TerminateResult result = platform::LinuxProcessTerminator().terminate(threadId);

    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(result, TerminateResult::OwnProcess);
    EXPECT_FALSE(g_terminated) << "the client signalled itself";
}

}  // namespace
