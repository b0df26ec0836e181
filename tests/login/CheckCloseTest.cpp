#include "common/FakeGateway.h"
#include "common/VirtualTime.h"
#include "login/CheckPass.h"
#include "login/CheckRules.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/processkill/FakeProcessTerminator.h"
#include "platform/processkill/LinuxProcessTerminator.h"
#include "platform/windows/FakeWindowList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace velmora;
using platform::TerminateResult;

namespace {

constexpr uint kUser = 1000;
constexpr qint64 kClientPid = 4242;

// The refusals every terminator applies; a process is only signalled when none holds.
TEST(ProcessTerminator, RefusesGroupsItselfAndOtherUsers)
{
    struct Case {
        const char* what;
        qint64 pid;
        std::optional<uint> owner;  // nothing: not running
        TerminateResult expected;
    };
    const Case cases[] = {
        {"same user", 700, kUser, TerminateResult::Sent},
        {"the client itself", kClientPid, kUser, TerminateResult::OwnProcess},
        {"another user", 701, 0u, TerminateResult::OtherUser},
        {"not running", 702, std::nullopt, TerminateResult::NotRunning},
        {"process group 0", 0, kUser, TerminateResult::InvalidPid},
        {"every process (-1)", -1, kUser, TerminateResult::InvalidPid},
        {"beyond pid_t", qint64{1} << 40, kUser, TerminateResult::InvalidPid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeProcessTerminator fake;
        fake.setIdentity(kUser, kClientPid);
        if (c.owner)
            fake.addProcess(c.pid, *c.owner);
        EXPECT_EQ(fake.terminate(c.pid), c.expected);
        const QList<platform::FakeProcessTerminator::Sent> expectedSent =
            c.expected == TerminateResult::Sent ? QList<platform::FakeProcessTerminator::Sent>{{c.pid, SIGTERM}}
                                                : QList<platform::FakeProcessTerminator::Sent>{};
        EXPECT_EQ(fake.sent(), expectedSent);
    }
}

// The real one, where it is safe: nothing here can hit a process the test does not own.
TEST(ProcessTerminator, LinuxRefusesItselfGroupsAndOtherUsers)
{
    platform::LinuxProcessTerminator terminator;
    EXPECT_EQ(terminator.terminate(::getpid()), TerminateResult::OwnProcess);
    EXPECT_EQ(terminator.terminate(0), TerminateResult::InvalidPid);
    EXPECT_EQ(terminator.terminate(-1), TerminateResult::InvalidPid);
    if (::getuid() != 0) {
        EXPECT_EQ(terminator.terminate(1), TerminateResult::OtherUser);
    }
}

// As root every real process is ours; a /proc stand-in gives our own child another owner, so a
// failed refusal could only hit that child.
TEST(ProcessTerminator, LinuxRefusesProcessOwnedByAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give the stand-in entry another owner (pid 1 covers it otherwise)";
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(5000));
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QString entry = proc.filePath(QString::number(child.processId()));
    ASSERT_TRUE(QDir().mkdir(entry));
    ASSERT_EQ(::chown(QFile::encodeName(entry).constData(), 12345, 12345), 0);

    EXPECT_EQ(platform::LinuxProcessTerminator(proc.path()).terminate(child.processId()), TerminateResult::OtherUser);
    EXPECT_FALSE(child.waitForFinished(200));
    child.kill();
    child.waitForFinished(5000);
}

TEST(ProcessTerminator, LinuxEndsOwnChildWithSigterm)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(5000));
    const qint64 pid = child.processId();
    EXPECT_EQ(platform::LinuxProcessTerminator().terminate(pid), TerminateResult::Sent);
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // Reaped by now: nothing left to end.
    EXPECT_EQ(platform::LinuxProcessTerminator().terminate(pid), TerminateResult::NotRunning);
}

// A window's process is ended when its owner name matches any item, each process once; a window
// that names no process is never acted on.
TEST(CheckClose, MatchesWindowOwnersAgainstEveryItem)
{
    const QList<ProcessModel> items{
        {QStringLiteral("TeamViewer"), {}},
        {QStringLiteral("微信"), {QStringLiteral("WeChat"), QString(), QStringLiteral("wechat-bin")}},
        {QStringLiteral("虚拟机"), {}},
    };
    const QList<platform::OnScreenWindow> windows{
        {1, 10, QStringLiteral("bash")},
        {2, 11, QStringLiteral("TeamViewer_Desk")},
        {3, 12, QStringLiteral("WeChatApp")},   // contains a program name
        {4, 13, QStringLiteral("Team")},        // contained in an item name
        {5, 14, QStringLiteral("teamviewer")},  // case differs
        {6, 11, QStringLiteral("TeamViewer")},  // a second window of the same process
        {7, 0, QStringLiteral("TeamViewer")},   // no process named
        {8, 15, QStringLiteral("虚拟机助手")},  // local items take part like any other name
        {9, 16, QString()},                     // no owner name
    };
    EXPECT_EQ(checkrules::matchingWindowPids(windows, items), (QList<qint64>{11, 12, 13, 15}));
}

class CheckCloseAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        terminator.setIdentity(kUser, kClientPid);
        platform::WindowList::setShared(&windows);
        platform::ProcessList::setShared(&processes);
        platform::ProcessTerminator::setShared(&terminator);
        NetRequestClass::setBackend(&gateway);
    }

    test::VirtualTime time;
    test::FakeGateway gateway;
    platform::FakeWindowList windows;
    platform::FakeProcessList processes;
    platform::FakeProcessTerminator terminator;
};

// Only processes with a matching window on screen are signalled: a background shell that the
// two-way substring rule matches ("sh" is part of "ScreenFlash") keeps running, and so does the
// client behind its own window.
TEST_F(CheckCloseAction, SignalsWindowOwnersOnlyThenStartsANewPass)
{
    processes.setProcesses({{501, {QStringLiteral("TeamViewer")}},
                            {777, {QStringLiteral("sh")}},
                            {778, {QStringLiteral("TeamViewer_Service")}},
                            {kClientPid, {QStringLiteral("velmora")}}});
    for (const qint64 pid : {501, 777, 778})
        terminator.addProcess(pid, kUser);
    terminator.addProcess(kClientPid, kUser);
    windows.setWindows({{0x400001, 501, QStringLiteral("TeamViewer")},
                        {0x400002, 501, QStringLiteral("TeamViewer")},
                        {0x600001, 0, QStringLiteral("TeamViewer")},
                        {0x800001, kClientPid, QStringLiteral("velmora")}});
    const QList<ProcessModel> items{{QStringLiteral("TeamViewer"), {}},
                                    {QStringLiteral("ScreenFlash"), {}},
                                    {QStringLiteral("velmora"), {}}};

    CheckPass pass;
    int passes = 0;
    QObject::connect(&pass, &CheckPass::passStarted, [&passes] { ++passes; });
    pass.closeAllApp(items);

    EXPECT_EQ(windows.reads(), 1);
    EXPECT_EQ(terminator.sent(), (QList<platform::FakeProcessTerminator::Sent>{{501, SIGTERM}}));
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(gateway.hasPending()) << "the new pass asks for the server time";
}

}  // namespace
