#include "login/CheckRules.h"
#include "platform/processkill/FakeProcessTerminator.h"
#include "platform/processkill/LinuxProcessTerminator.h"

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

// A process is ended when any of its names matches any item, each process once.
TEST(CheckClose, MatchesProcessesByAnyNameAgainstEveryItem)
{
    const QList<ProcessModel> items{
        {QStringLiteral("TeamViewer"), {}},
        {QStringLiteral("微信"), {QStringLiteral("WeChat"), QString(), QStringLiteral("wechat-bin")}},
        {QStringLiteral("虚拟机"), {}},
    };
    const QList<platform::RunningProcess> processes{
        {10, {QStringLiteral("bash")}},
        {11, {QStringLiteral("TeamViewer_Desk"), QStringLiteral("TeamViewer")}},
        {12, {QStringLiteral("wine"), QStringLiteral("WeChatApp")}},  // contains a program name
        {13, {QStringLiteral("Team")}},                                // contained in an item name
        {14, {QStringLiteral("teamviewer")}},                          // case differs
        {11, {QStringLiteral("TeamViewer")}},                          // listed twice
    };
    QList<qint64> pids;
    for (const platform::RunningProcess& process : checkrules::matchingProcesses(processes, items))
        pids << process.pid;
    EXPECT_EQ(pids, (QList<qint64>{11, 12, 13}));
}

}  // namespace
