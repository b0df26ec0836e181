/*
 * Drives the environment monitor end to end on virtual time. SetUp installs shared fakes for every
 * platform probe, the clock, the UUID source and the network gateway, and the host double records
 * the alert sheets and channel frames the monitor produces. Each test scripts the forbidden-list
 * reply, starts the monitor and moves the scheduler pass by pass. It then checks the requests
 * sent, the sheets shown, the per-item counters and when a repeated finding is reported. A report
 * needs a joined paper type on the host, and in these tests it falls on the eleventh detection
 * counted since the counters last wrapped.
 */
#include "environment/EnvironmentMonitor.h"

#include "MonitorTestSupport.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/clock/FakeSystemClock.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/VirtualScheduler.h"
#include "support/SystemCacheTools.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The fake wall clock and the server clock both start at this value, so the local time offset is
// zero until a test moves the wall clock. It is also the "t" the list request is signed with.
constexpr qint64 kServerMillis = 1700000000000;
const QString kBase = QStringLiteral("https://gw.test/");
const QString kListPath = QStringLiteral("examinee/api/software/forbidden");
const QString kLogPath = QStringLiteral("examinee/web/examinee/log");

class EnvironmentMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The user store lives in the temporary folder, and the name saved here is the one every
        // reported ban text carries.
        SystemCacheTools::setStorePath(m_dir.filePath("store.ini"));
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("张三"), QStringLiteral("userName"));
        // The monitor reaches its scheduler, executor and gateway through these shared instances,
        // so they are installed before any monitor is built.
        Scheduler::setShared(&scheduler);
        Executor::setShared(&executor);
        signedGateway.emplace(test::SignedGateway::config(kBase, QStringLiteral("pepper")), &gateway, std::nullopt);
        // The forbidden list as scripted, every other request a success.
        gateway.autoAnswer = [this](const test::FakeGateway::Request& request) -> std::optional<QByteArray> {
            return request.path() == kListPath ? listReply : QByteArray(R"({"code":200})");
        };
        UuidSource::setShared(&uuid);
        platform::SystemClock::setShared(&clock);
        platform::ProcessList::setShared(&processes);
        platform::DisplayList::setShared(&displays);
        platform::VirtualMachineProbe::setShared(&virtualMachine);
        platform::DiskSpace::setShared(&disk);

        // The wall clock and the server clock are synchronised at the same instant, so only a test
        // that shifts the wall clock afterwards makes the local time item flag.
        clock.setUptimeSeconds(100);
        clock.setWallMillis(kServerMillis);
        ServerClock::shared().synchronise(kServerMillis);
        // A desktop with its one monitor: nothing external.
        displays.displays = {{"HDMI-1", false}};
        // Ordinary names that match none of the entries the tests list.
        processes.setNames({"systemd", "bash", "velmora"});
    }
    void TearDown() override
    {
        // The monitor is destroyed before the signed gateway it sends its requests through.
        monitor.reset();
        signedGateway.reset();
    }

    void startMonitor()
    {
        // The first pass runs one kPassInterval after start, not at once.
        monitor = std::make_unique<EnvironmentMonitor>(host);
        monitor->start();
    }
    // Moves virtual time by the span and lets the requests and their answers run.
    void advance(Duration span)
    {
        scheduler.advance(span);
        test::settle();
    }
    void pass() { advance(EnvironmentMonitor::kPassInterval); }
    // Answers the sheet shown with this num and waits the walk delay, after which the next flagged
    // item of the pass, if any, is shown.
    void confirm(qint64 num)
    {
        monitor->sheetConfirmed(num);
        advance(EnvironmentMonitor::kWalkDelay);
    }
    // Looks up a counter by item name; -1 means no counter of that name exists, which keeps it
    // apart from a counter at zero.
    qint64 countOf(const QString& name) const
    {
        for (const auto& counter : monitor->dataArray())
            if (counter->name == name)
                return counter->count;
        return -1;
    }

    VirtualScheduler scheduler;
    test::InlineExecutor executor;
    test::FakeGateway gateway;
    std::optional<test::SignedGateway> signedGateway;
    QByteArray listReply = R"({"code":200,"data":[]})";
    test::FixedUuid uuid;
    // paperType starts empty, so the host reports no joined paper until a test sets one.
    test::RecordingHost host;
    platform::FakeSystemClock clock;
    platform::FakeProcessList processes;
    platform::FakeDisplayList displays;
    platform::FakeVirtualMachineProbe virtualMachine;
    platform::FakeDiskSpace disk;
    std::unique_ptr<EnvironmentMonitor> monitor;

private:
    QTemporaryDir m_dir;
};

// One running forbidden program over twelve passes: a sheet at the first detection, nothing for
// passes two to ten, the report at the eleventh, and a quiet twelfth.
TEST_F(EnvironmentMonitorTest, OneForbiddenProgramThroughTwelvePasses)
{
    listReply = R"({"code":200,"data":[{"name":"TeamViewer","programName":null}]})";
    // TeamViewer_Service contains the entry name, which is enough for a match.
    processes.setNames({"systemd", "TeamViewer_Service"});
    // Any paper type set here counts as joined, which reporting requires.
    host.paperType = QStringLiteral("1");
    startMonitor();

    advance(EnvironmentMonitor::kPassInterval - 1ms);
    EXPECT_TRUE(gateway.sent.empty()) << "the first pass comes 30 s after the start";
    advance(1ms);

    // The list request carries the short signature over the salt and "t" only.
    ASSERT_EQ(gateway.sent.size(), 1u);
    const QUrl url(gateway.sent.front().url);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), kBase + kListPath);
    const QUrlQuery query(url);
    const QString t = QString::number(kServerMillis);
    EXPECT_EQ(query.queryItemValue("t"), t);
    // With the salt "pepper", the sign is the hex MD5 of "pepper" followed by the decimal t, here
    // kServerMillis.
    EXPECT_EQ(query.queryItemValue("sign"),
              QCryptographicHash::hash(("pepper" + t).toUtf8(), QCryptographicHash::Md5).toHex());

    ASSERT_EQ(host.alerts.size(), 1u);
    const test::Alert& sheet = host.alerts.front();
    EXPECT_EQ(sheet.title, "提示");
    EXPECT_EQ(sheet.content, "系统检测到您开启违纪软件【TeamViewer】，请及时关闭，诚信考试。避免影响考试成绩");
    EXPECT_EQ(sheet.imageName, "tip_error");
    // 20 is the sheet number of the item at place 0 of the item list; the item at place 1 gets 21,
    // as later tests show.
    EXPECT_EQ(sheet.num, 20);
    // One counter for the single entry plus four for the local items.
    ASSERT_EQ(monitor->dataArray().size(), 5);

    for (int passNumber = 2; passNumber <= 10; ++passNumber)
        pass();
    EXPECT_EQ(host.alerts.size(), 1u);
    EXPECT_TRUE(host.frames.isEmpty());
    EXPECT_TRUE(gateway.sentTo(kLogPath).empty());
    EXPECT_EQ(countOf("TeamViewer"), 10);

    pass();  // the 11th detection is reported
    EXPECT_EQ(host.alerts.size(), 1u);
    ASSERT_EQ(host.frames.size(), 1);
    const QJsonObject frame = QJsonDocument::fromJson(host.frames.front().toUtf8()).object();
    const QString banText = "考生【张三】系统检测到您开启违纪软件【TeamViewer】";
    // The id is the fixed UUID in upper case without braces and groupId comes from the host. The
    // payload key is spelled "playload", as the monitor sends it.
    EXPECT_EQ(frame, (QJsonObject{{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                  {"method", "chat"},
                                  {"groupId", "group-7"},
                                  {"playload", QJsonObject{{"params", banText}, {"cmd", "ban"}}}}));
    const auto logs = gateway.sentTo(kLogPath);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.front().method, HttpMethod::Post);
    // The log POST carries the host's paper type as examType and the same ban text as the frame.
    EXPECT_EQ(logs.front().json(), (QJsonObject{{"examType", "1"}, {"behavior", "client_env_check"}, {"status", "1"},
                                              {"desc", banText}}));
    // Reporting starts the counter over at 1, counting the eleventh detection itself.
    EXPECT_EQ(countOf("TeamViewer"), 1);

    pass();
    EXPECT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.frames.size(), 1);
    EXPECT_EQ(gateway.sentTo(kLogPath).size(), 1);
    // One list request per pass, twelve in all.
    EXPECT_EQ(gateway.sentTo(kListPath).size(), 12);
}

// Unjoined, the counter still wraps at the eleventh detection but nothing is reported. Once
// joined, the next report comes ten detections after the wrap.
TEST_F(EnvironmentMonitorTest, BeforeTheJoinTheTenthRepetitionIsCountedButNotReported)
{
    // The entry has no name, only programName parts with an empty one between the separators.
    // ToDesk matches the last part.
    listReply = R"({"code":200,"data":[{"name":"","programName":"向日葵;;ToDesk"}]})";
    processes.setNames({"ToDesk"});
    startMonitor();
    for (int passNumber = 1; passNumber <= 11; ++passNumber)
        pass();
    EXPECT_EQ(host.alerts.size(), 1u);
    EXPECT_TRUE(host.frames.isEmpty());
    EXPECT_TRUE(gateway.sentTo(kLogPath).empty());
    EXPECT_EQ(countOf(""), 1);  // wrapped all the same

    // The paper type "0" counts as joined too: only its presence matters.
    host.paperType = QStringLiteral("0");
    for (int passNumber = 12; passNumber <= 20; ++passNumber)
        pass();
    EXPECT_TRUE(host.frames.isEmpty());
    // Counting from the wrap, pass 11 gave 1 and pass 20 gave 10, so pass 21 is the eleventh
    // detection and is reported.
    pass();  // 21st detection
    EXPECT_EQ(host.frames.size(), 1);
    EXPECT_EQ(gateway.sentTo(kLogPath).size(), 1);
}

// When one pass flags several items, their sheets are walked one at a time in item order. Each
// sheet is shown a walk delay after the previous one is confirmed, and its item is counted only
// when shown.
TEST_F(EnvironmentMonitorTest, TwoItemsInOnePassAreWalkedAfterTheFirstSheetIsConfirmed)
{
    listReply = R"({"code":200,"data":[{"name":"QQ"},{"name":"WeChat","programName":"微信"}]})";
    processes.setNames({"QQ", "微信"});
    startMonitor();
    pass();

    // errorArray keeps the flagged items' names in item order.
    EXPECT_EQ(monitor->errorArray(), (QStringList{"QQ", "WeChat"}));
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts.back().num, 20);
    EXPECT_EQ(countOf("QQ"), 1);
    EXPECT_EQ(countOf("WeChat"), 0);  // only the first finding is counted by the pass

    monitor->sheetConfirmed(20);
    advance(EnvironmentMonitor::kWalkDelay - 1ms);
    EXPECT_EQ(host.alerts.size(), 1u) << "the walk waits 0.3 s";
    advance(1ms);
    ASSERT_EQ(host.alerts.size(), 2u);
    // WeChat is at place 1 in the item list, hence 21.
    EXPECT_EQ(host.alerts.back().num, 21);
    EXPECT_EQ(host.alerts.back().content, "系统检测到您开启违纪软件【WeChat】，请及时关闭，诚信考试。避免影响考试成绩");
    EXPECT_EQ(countOf("WeChat"), 1);

    confirm(21);  // the last finding: the walk ends
    EXPECT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(countOf("QQ"), 1);
    EXPECT_EQ(countOf("WeChat"), 1);
}

// With Snipaste not running, only the four local items flag. They come after the entries and are
// shown in a fixed order, each with its own text instead of the forbidden-software text.
TEST_F(EnvironmentMonitorTest, LocalItemsAreFlaggedInOrderWithTheirOwnTexts)
{
    listReply = R"({"code":200,"data":[{"name":"Snipaste"}]})";
    // A built-in panel plus an HDMI monitor makes two displays, so the external display item
    // flags.
    displays.displays = {{"eDP-1", true}, {"HDMI-1", false}};
    // VirtualBox's vendor texts match a keyword even without the hypervisor flag.
    virtualMachine.setSignals({{"innotek GmbH", "Oracle Corporation"}, false});
    // One byte below 501 × 1048576 = 525336576, the smallest figure not counted as low.
    disk.setFreeBytes(525336575);
    // The wall clock runs 300000 ms, five minutes, ahead of the synchronised server time.
    clock.setWallMillis(kServerMillis + 300000);
    startMonitor();
    pass();

    EXPECT_EQ(monitor->errorArray(),
              (QStringList{"外接显示设备", "虚拟机", "剩余存储空间大于500M", "本地时间误差正常"}));
    // The first sheet is 21, and confirming 21, 22 and 23 walks on to 22, 23 and 24.
    for (qint64 num : {21, 22, 23})
        confirm(num);
    ASSERT_EQ(host.alerts.size(), 4u);
    const char* const texts[] = {
        "系统检测到您连接了【外接显示设备】，请及时关闭，诚信考试。避免影响考试成绩",
        "系统检测到您正在【虚拟机】中运行考试系统，请在物理机中运行考试系统，诚信考试。避免影响考试成绩",
        "系统检测到您的剩余存储空间小于500M，请清理出足够的空间再试。避免影响考试成绩",
        "系统检测到您的本地时间误差较大，请校正时间。",
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(host.alerts[i].content, QString::fromUtf8(texts[i]));
        // The sheet number is 20 plus the item's place, and the local items sit at places 1 to 4
        // behind the one entry.
        EXPECT_EQ(host.alerts[i].num, qint64(21 + i));
    }
}

// Counters are made once, from the first list a pass received. An entry listed later still gets a
// sheet on every pass, but it gets no counter and so is never reported.
TEST_F(EnvironmentMonitorTest, AnEntryListedAfterTheCountersWereMadeIsShownEveryPassButNeverCounted)
{
    listReply = R"({"code":200,"data":[{"name":"QQ"}]})";
    startMonitor();
    pass();
    ASSERT_EQ(monitor->dataArray().size(), 5);

    listReply = R"({"code":200,"data":[{"name":"QQ"},{"name":"AnyDesk"}]})";
    processes.setNames({"AnyDesk"});
    host.paperType = QStringLiteral("1");
    // Twelve joined passes, more than a counted entry would need to be reported.
    for (int passNumber = 2; passNumber <= 13; ++passNumber)
        pass();
    EXPECT_EQ(host.alerts.size(), 12u);
    for (const test::Alert& alert : host.alerts)
        EXPECT_EQ(alert.num, 20);
    // Still one counter for QQ and four for the local items: AnyDesk added none.
    EXPECT_EQ(monitor->dataArray().size(), 5);
    EXPECT_TRUE(host.frames.isEmpty());
}

// An empty list, no data, a failure code or a reply that is not JSON ends the pass before any
// probe is read.
TEST_F(EnvironmentMonitorTest, RepliesWithoutAListProbeNothing)
{
    const QByteArray replies[] = {
        R"({"code":200,"data":[]})",
        R"({"code":200})",
        R"({"code":500,"data":[{"name":"bash"}]})",
        "<html>busy</html>",
    };
    displays.displays = {{"HDMI-1", false}};
    // Zero free bytes would flag the storage item if a pass got as far as the probes.
    disk.setFreeBytes(0);
    startMonitor();
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        listReply = reply;
        pass();
        // The fakes count their reads, so zero shows the probes were never asked.
        EXPECT_EQ(processes.reads(), 0);
        EXPECT_EQ(displays.reads(), 0);
        EXPECT_TRUE(host.alerts.empty());
        EXPECT_TRUE(monitor->dataArray().isEmpty());
    }
    // The list is still requested on every pass, once per reply.
    EXPECT_EQ(gateway.sentTo(kListPath).size(), static_cast<qsizetype>(std::size(replies)));
}

// restart clears the counters and findings and replaces the pass timer, so the next pass comes a
// full interval after the restart.
TEST_F(EnvironmentMonitorTest, RestartForgetsTheCountersAndRestartsTheTimer)
{
    listReply = R"({"code":200,"data":[{"name":"QQ"}]})";
    processes.setNames({"QQ"});
    startMonitor();
    pass();
    pass();
    EXPECT_EQ(countOf("QQ"), 2);

    // Half an interval in: the old timer would fire 15 s later.
    advance(15s);
    monitor->restart();
    EXPECT_TRUE(monitor->dataArray().isEmpty());
    EXPECT_TRUE(monitor->errorArray().isEmpty());
    listReply = R"({"code":200,"data":[{"name":"WeChat"},{"name":"QQ"}]})";
    // This is 29 s after the restart and 44 s after the last pass. The old timer would have fired
    // by now, so no new request means it is gone.
    advance(29s);
    EXPECT_EQ(gateway.sentTo(kListPath).size(), 2) << "the old timer is gone";
    advance(1s);
    ASSERT_EQ(gateway.sentTo(kListPath).size(), 3);
    // Two entries plus four local items give six new counters.
    EXPECT_EQ(monitor->dataArray().size(), 6);
    // QQ starts from 1 again, its first detection under the new counters.
    EXPECT_EQ(countOf("QQ"), 1);
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts.back().num, 21);  // a first detection again, under the new counters
}

}  // namespace
