/*
 * Checks the environment rules one at a time on tables of inputs. They cover how a process name
 * matches a forbidden entry, when free space is low, which vendor texts and CPU flag mean a
 * virtual machine, which outputs are built-in panels, when a display is external, and how a pass
 * flags its items. The Linux probes are run both on fake /proc and DMI trees built in temporary
 * folders and on the running machine. On the machine, the process list is compared with a plain
 * reading of stat and the executable link, and the hypervisor flag with a plain reading of
 * /proc/cpuinfo.
 */
#include "environment/EnvironmentRules.h"
#include "environment/MonitorItems.h"
#include "platform/diskspace/LinuxDiskSpace.h"
#include "platform/displays/QtDisplayList.h"
#include "platform/processes/LinuxProcessList.h"
#include "platform/virtualmachine/LinuxVirtualMachineProbe.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <string>

using namespace velmora;
using namespace velmora::environment;

namespace {

// Creates the parent folders first. An ASSERT inside this void helper returns from the helper
// only, so a failed open is reported but the calling test goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

}  // namespace

// processMatches is true when either name contains the other, compared case-sensitively, and false
// when either is empty.
TEST(ProcessMatchRule, EitherNameContainsTheOtherCaseSensitively)
{
    struct Case {
        const char* process;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"TeamViewer", "TeamViewer", true},
        {"TeamViewer_Service", "TeamViewer", true},  // the process name contains the text
        {"QQ", "QQMusic", true},                     // the text contains the whole process name
        {"teamviewer", "TeamViewer", false},         // case matters both ways
        {"QQ", "qqmusic", false},
        {"Safari", "Chrome", false},
        {"TeamViewer", "", false},  // an empty text matches nothing
        {"", "TeamViewer", false},  // nor does a nameless process
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.process) + " / " + c.text);
        EXPECT_EQ(processMatches(QString::fromUtf8(c.process), QString::fromUtf8(c.text)), c.matches);
    }
}

// An entry runs when some process matches its name or one of the parts of its programName split on
// ';'. An empty name or part matches nothing.
TEST(ProcessMatchRule, EntryMatchesByNameOrAnyNonEmptyPartOfProgramName)
{
    struct Case {
        QString name;
        QString programName;
        QStringList processes;
        bool running;
    };
    // Names that match none of the entries below, so a false here shows that the empty parts were
    // skipped.
    const QStringList ordinary{"systemd", "bash", "Xorg"};
    const Case cases[] = {
        {"", "向日葵;;ToDesk", {"bash", "ToDesk"}, true},
        {"", "向日葵;;ToDesk", {"向日葵"}, true},
        // The empty part between the separators must not match whatever runs.
        {"", "向日葵;;ToDesk", ordinary, false},
        {"", "", ordinary, false},
        {"", ";", ordinary, false},
        {"WeChat", "", {"WeChatAppEx"}, true},
        {"WeChat", "微信;WeChatAppEx", {"微信"}, true},
        {"WeChat", "", {"wechat"}, false},
        {"WeChat", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + " | " + c.programName + " | " + c.processes.join(',')).toStdString());
        EXPECT_EQ(entryIsRunning(c.processes, c.name, c.programName), c.running);
    }
}

// The threshold is 501 × 1048576 = 525336576 bytes: that figure is not low, one byte less is, and
// an unknown figure is never low.
TEST(FreeSpaceRule, FlagsFewerThan501MebibytesOnly)
{
    EXPECT_FALSE(isFreeSpaceLow(quint64{525336576}));
    EXPECT_TRUE(isFreeSpaceLow(quint64{525336575}));
    EXPECT_TRUE(isFreeSpaceLow(quint64{0}));
    EXPECT_FALSE(isFreeSpaceLow(std::nullopt));  // unreadable figures
}

// Either the hypervisor CPU flag or a keyword in one of the vendor texts makes a virtual machine.
// The texts of common real hardware must hold no keyword.
TEST(VirtualMachineRule, ClassifiesVendorTextsOfRealMachines)
{
    struct Case {
        const char* machine;
        QStringList vendors;  // sys_vendor, board_vendor, chassis_vendor, bios_vendor
        bool hypervisorFlag;
        bool virtualMachine;
    };
    const Case cases[] = {
        {"ThinkPad laptop", {"LENOVO", "LENOVO", "LENOVO", "LENOVO"}, false, false},
        {"ASUS laptop", {"ASUSTeK COMPUTER INC.", "ASUSTeK COMPUTER INC.", "ASUSTeK COMPUTER INC.",
                         "American Megatrends International, LLC."}, false, false},
        {"Dell desktop", {"Dell Inc.", "Dell Inc.", "Dell Inc.", "Dell Inc."}, false, false},
        {"self-built desktop", {"System manufacturer", "Micro-Star International Co., Ltd.", "Default string",
                                "American Megatrends Inc."}, false, false},
        {"QEMU/KVM", {"QEMU", "QEMU", "QEMU", "SeaBIOS"}, true, true},
        // Without the CPU flag nothing in QEMU's texts is a keyword.
        {"QEMU with the flag hidden", {"QEMU", "QEMU", "QEMU", "SeaBIOS"}, false, false},
        {"QEMU with OVMF", {"QEMU", "QEMU", "QEMU", "EFI Development Kit II / OVMF"}, false, true},
        {"VirtualBox", {"innotek GmbH", "Oracle Corporation", "Oracle Corporation", "innotek GmbH"}, false, true},
        {"VMware", {"VMware, Inc.", "Intel Corporation", "No Enclosure", "Phoenix Technologies LTD"}, false, true},
        // "Hyper-V" is not "hyper": Hyper-V is caught by the CPU flag only.
        {"Hyper-V", {"Microsoft Corporation", "Microsoft Corporation", "Microsoft Corporation",
                     "Microsoft Corporation"}, true, true},
        {"Hyper-V without the flag", {"Microsoft Corporation", "Microsoft Corporation", "Microsoft Corporation",
                                      "Microsoft Corporation"}, false, false},
        {"Parallels", {"Parallels Software International Inc.", "Parallels Software International Inc.",
                       "Parallels Software International Inc.", "Parallels Software International Inc."}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(looksLikeVirtualMachine({c.vendors, c.hypervisorFlag}), c.virtualMachine);
    }
}

// Built-in panels are told by an output-name prefix such as eDP, LVDS or DSI, compared
// case-sensitively. So edp-1 and an empty name are not built in.
TEST(DisplayRule, BuiltInPanelsAreToldByTheirOutputName)
{
    using platform::QtDisplayList;
    for (const char* name : {"eDP-1", "eDP1", "LVDS-1", "DSI-1"})
        EXPECT_TRUE(QtDisplayList::isBuiltInOutputName(name)) << name;
    for (const char* name : {"HDMI-1", "DP-1", "DVI-D-0", "Virtual-1", "edp-1", ""})
        EXPECT_FALSE(QtDisplayList::isBuiltInOutputName(name)) << name;
}

// In these cases the result is true exactly when two displays are listed, built-in or not, and
// false for one display or none.
TEST(DisplayRule, OnlyASecondOnlineDisplayIsExternal)
{
    const platform::DisplayInfo panel{"eDP-1", true};
    const platform::DisplayInfo hdmi{"HDMI-1", false};
    const struct {
        const char* name;
        QList<platform::DisplayInfo> displays;
        bool external;
    } cases[] = {
        {"a laptop's panel", {panel}, false},
        {"a desktop's one monitor", {hdmi}, false},
        {"panel and monitor", {panel, hdmi}, true},
        {"two DisplayPort monitors", {{"DP-1", false}, {"DP-2", false}}, true},
        {"no display", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasExternalDisplay(c.displays), c.external) << c.name;
}

// One entry yields five items: the entry first, then the four local items, with the storage item
// at place 3.
TEST(ItemFlags, NothingThatWalksTheProcessesIsFlaggedWithoutProcesses)
{
    const QList<MonitorItem> items = monitorItems(QJsonArray{QJsonObject{{"name", "QQ"}}});
    ASSERT_EQ(items.size(), 5);
    ProbeSnapshot probes;
    probes.freeBytes = 0;
    probes.processNames = {"QQ"};
    // QQ runs, and zero free bytes flag the storage item.
    EXPECT_EQ(flagItems(items, probes), (QList<bool>{true, false, false, true, false}));
    probes.processNames.clear();
    // With no process names the storage item is not flagged either, even though the free space is
    // still zero.
    EXPECT_EQ(flagItems(items, probes), (QList<bool>{false, false, false, false, false}));
}

TEST(LinuxProbes, ProcessListReadsCommandAndExecutableNamesAndSkipsKernelThreads)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QString root = proc.path();
    // Writes comm and a stat line laid out as pid, (comm), state, four numbers, -1 and flags, so
    // the flags field is the seventh after the closing parenthesis, as in a real stat line.
    auto process = [&](const char* pid, const QByteArray& comm, const QByteArray& flags) {
        writeFile(root + "/" + pid + "/comm", comm);
        writeFile(root + "/" + pid + "/stat", QByteArray(pid) + " (" + comm.trimmed() + ") S 1 1 1 0 -1 " + flags
                                                  + " 100 0 0 0");
    };
    // 4194560 lacks the 0x00200000 bit, while 2129984 and 69238880 both have it, so pids 2 and 57
    // go unlisted.
    process("1", "systemd\n", "4194560");
    process("2", "kthreadd\n", "2129984");  // kernel threads carry 0x00200000
    process("57", "md\n", "69238880");
    process("812", "python3\n", "4194560");
    // The link target need not exist, since only the link text is read. Its base name, python3.11,
    // becomes the second name.
    QFile::link("/usr/bin/python3.11", root + "/812/exe");
    process("900", "Snipaste\n", "4194560");
    // Dropping " (deleted)" leaves Snipaste, which equals comm and so adds no second name.
    QFile::link("/opt/Snipaste/Snipaste (deleted)", root + "/900/exe");
    process("901", ") odd (name\n", "4194560");  // comm may hold parentheses
    // This stat line holds a kernel thread's flags before its last ')'. The process is still
    // listed, so the real flags are taken after the last ')'.
    process("902", "k) S 2 0 0 0 -1 2129984 (\n", "4194560");  // and what reads like a kernel thread's flags
    process("950", "\n", "4194560");              // nameless: skipped
    // A program (its executable link reads) is named from comm, with or without a newline.
    process("960", "a (b) c\n", "4194560");
    QFile::link("/usr/bin/abc", root + "/960/exe");
    process("961", "same", "4194560");
    QFile::link("/usr/bin/same", root + "/961/exe");
    process("962", "\n", "4194560");  // nameless even with a link: skipped
    QFile::link("/usr/bin/nameless", root + "/962/exe");
    QDir().mkpath(root + "/963");  // gone between its link and its name: skipped
    QFile::link("/usr/bin/gone", root + "/963/exe");
    // self is not a number, so it is never read as a process.
    writeFile(root + "/self/comm", "ignored\n");

    QStringList found;
    for (const platform::RunningProcess& process : platform::LinuxProcessList(root).runningProcesses())
        found << QString::number(process.pid) + ":" + process.names.join('|');
    // Sorted because directory order is not fixed.
    found.sort();
    EXPECT_EQ(found, (QStringList{"1:systemd", "812:python3|python3.11", "900:Snipaste", "901:) odd (name",
                                  "902:k) S 2 0 0 0 -1 2129984 (", "960:a (b) c|abc", "961:same"}));
}

namespace {

// The plain way to name a process: its stat line gives the command and the kernel-thread flag,
// its executable link the other name. The process list reads comm instead and asks stat only
// when there is no link, which holds only as long as the kernel agrees with this.
// Kernel threads are there with no names.
std::map<qint64, QStringList> referenceProcesses()
{
    std::map<qint64, QStringList> processes;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 id = pid.toLongLong(&isPid);
        // Skips entries such as self that are not process ids.
        if (!isPid)
            continue;
        QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may exit between the listing and the open.
        if (!statFile.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = statFile.readAll();
        // The command lies between the first '(' and the last ')', since the command itself may
        // hold parentheses.
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " makes field 0 the state and field 6 the flags.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 7)
            continue;
        // Kernel threads are kept with no names, so the comparison below expects them to be absent
        // from the list.
        if ((fields.at(6).toULongLong() & 0x00200000) != 0) {
            processes[id] = {};
            continue;
        }
        const QString command = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        if (command.isEmpty())
            continue;
        QStringList names{command};
        // readlink writes no terminating null and returns -1 on failure, hence the explicit length
        // clamped at zero.
        std::array<char, 4096> link{};
        const ssize_t length = ::readlink(QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit().constData(),
                                          link.data(), link.size() - 1);
        QString executable = QFile::decodeName(QByteArray(link.data(), std::max<ssize_t>(length, 0)));
        // A deleted executable's link ends in " (deleted)", which is not part of the name.
        executable.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
        executable = executable.mid(executable.lastIndexOf('/') + 1);
        // A second name is added only when it differs from the command, as for pid 961 in the fake
        // tree.
        if (!executable.isEmpty() && executable != command)
            names << executable;
        processes[id] = names;
    }
    return processes;
}

}  // namespace

// The reference is read before and after the listing, and only pids whose names agree in both
// readings are compared.
TEST(LinuxProbes, ProcessListAgreesWithStatAndTheExecutableLinkOnThisMachine)
{
    // Other processes come and go meanwhile: only those the same in both plain readings count.
    const std::map<qint64, QStringList> before = referenceProcesses();
    const QList<platform::RunningProcess> listed = platform::LinuxProcessList().runningProcesses();
    const std::map<qint64, QStringList> after = referenceProcesses();
    std::map<qint64, QStringList> found;
    for (const platform::RunningProcess& process : listed)
        found[process.pid] = process.names;
    int compared = 0;
    for (const auto& [pid, names] : before) {
        const auto again = after.find(pid);
        if (again == after.end() || again->second != names)
            continue;
        ++compared;
        // Kernel threads have an empty reference and must not be listed.
        EXPECT_EQ(found.count(pid) ? found.at(pid) : QStringList(), names) << "process " << pid;
    }
    EXPECT_GT(compared, 0);  // at least this test program
}

// Runs sleep through a symbolic link. The kernel takes comm from the name the program was started
// by, 14 characters here and within comm's 15. The executable link resolves to the binary, whose
// base name the test expects to be sleep.
TEST(LinuxProbes, ProcessListFindsARunningProgramByItsCommandAndExecutableNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("vlm-probe-name");
    ASSERT_TRUE(QFile::link("/bin/sleep", link));
    QProcess child;
    child.start(link, {"30"});
    ASSERT_TRUE(child.waitForStarted());

    QStringList names;
    for (const platform::RunningProcess& process : platform::LinuxProcessList().runningProcesses()) {
        if (process.pid == child.processId())
            names = process.names;
    }
    EXPECT_EQ(names, (QStringList{"vlm-probe-name", "sleep"}));
    // Stops the child instead of letting it run out its 30 s.
    child.kill();
    child.waitForFinished();
}

TEST(LinuxProbes, VirtualMachineProbeReadsVendorFieldsAndTheHypervisorFlag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real laptop line sold as "VM590" models: its model codes must not make it a virtual machine.
    const QString dmi = dir.filePath("dmi");
    writeFile(dmi + "/sys_vendor", "ASUSTeK COMPUTER INC.\n");
    writeFile(dmi + "/board_vendor", "ASUSTeK COMPUTER INC.\n");
    writeFile(dmi + "/bios_vendor", "American Megatrends Inc.\n");
    // Model names are not read as vendor texts.
    writeFile(dmi + "/product_name", "VM590UB\n");
    writeFile(dmi + "/board_name", "VM590UB\n");
    // hypervisor_x is a different flag: only the whole word hypervisor counts.
    const QByteArray cpu = "processor\t: 0\nvendor_id\t: GenuineIntel\nflags\t\t: fpu vme de pse vmx hypervisor_x\n\n";
    writeFile(dir.filePath("cpuinfo"), cpu);

    platform::VirtualMachineSignals found = platform::LinuxVirtualMachineProbe(dmi, dir.filePath("cpuinfo")).readSignals();
    // There is no chassis_vendor file, so three texts in file order, the missing one skipped.
    EXPECT_EQ(found.vendorTexts,
              (QStringList{"ASUSTeK COMPUTER INC.", "ASUSTeK COMPUTER INC.", "American Megatrends Inc."}));
    EXPECT_FALSE(found.hypervisorFlag);
    EXPECT_FALSE(looksLikeVirtualMachine(found));

    writeFile(dir.filePath("cpuinfo"), "processor\t: 0\nflags\t\t: fpu vme de pse hypervisor lahf_lm\n");
    found = platform::LinuxVirtualMachineProbe(dmi, dir.filePath("cpuinfo")).readSignals();
    EXPECT_TRUE(found.hypervisorFlag);
    // The flag alone makes a virtual machine, with the same real vendor texts.
    EXPECT_TRUE(looksLikeVirtualMachine(found));

    // Missing files give no texts and no flag instead of an error.
    found = platform::LinuxVirtualMachineProbe(dir.filePath("missing"), dir.filePath("missing")).readSignals();
    EXPECT_TRUE(found.vendorTexts.isEmpty());
    EXPECT_FALSE(found.hypervisorFlag);
}

// Free space is read on the volume of the nearest existing folder, so a path not made yet still
// has a figure. An empty path has none.
TEST(LinuxProbes, FreeSpaceOfAMissingFolderIsReadOnTheVolumeThatWouldHoldIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const platform::LinuxDiskSpace disk;
    EXPECT_TRUE(disk.freeBytes(dir.path()).has_value());
    EXPECT_TRUE(disk.freeBytes(dir.filePath("Documents/not/yet")).has_value());
    EXPECT_FALSE(disk.freeBytes(QString()).has_value());
}

TEST(LinuxProbes, HypervisorFlagOfThisMachineAgreesWithAPlainReading)
{
    // /proc files report no size; a reader that trusts the size sees an empty file.
    std::ifstream cpuinfo("/proc/cpuinfo");
    if (!cpuinfo)
        GTEST_SKIP() << "no /proc/cpuinfo";
    bool expected = false;
    for (std::string line; std::getline(cpuinfo, line);) {
        // Tests whether the line starts with "flags". Padding with spaces makes the search match
        // only the whole word, so hypervisor_x would not count.
        if (line.rfind("flags", 0) == 0) {
            expected = (" " + line + " ").find(" hypervisor ") != std::string::npos;
            // Only the first flags line is read.
            break;
        }
    }
    EXPECT_EQ(platform::LinuxVirtualMachineProbe().readSignals().hypervisorFlag, expected);
}
