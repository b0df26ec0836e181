#include "NaiveShellProbes.h"

#include "environment/EnvironmentRules.h"
#include "platform/diskspace/DiskSpace.h"
#include "util/UtilTools.h"

#include <QProcess>

#include <stdexcept>

namespace velmora::bench {

namespace {

// The vendor texts, then "hypervisor" on a line of its own when the CPU has the flag.
const char* const kVirtualMachineProbe =
    "cd /sys/class/dmi/id 2>/dev/null && cat sys_vendor board_vendor chassis_vendor bios_vendor 2>/dev/null;"
    " grep -m1 -ow hypervisor /proc/cpuinfo";

QStringList outputLines(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForFinished(10000))
        throw std::runtime_error("probe did not finish: " + program.toStdString());
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

}  // namespace

environment::ProbeSnapshot naiveShellProbes(bool externalDisplay, const QString& documentsFolder)
{
    environment::ProbeSnapshot probes;
    probes.processNames = outputLines(QStringLiteral("ps"), {QStringLiteral("-axco"), QStringLiteral("command")});
    if (!probes.processNames.isEmpty())
        probes.processNames.removeFirst();  // the heading
    probes.externalDisplay = externalDisplay;
    QStringList vendorTexts = outputLines(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QLatin1String(kVirtualMachineProbe)});
    const bool hypervisorFlag = vendorTexts.removeAll(QStringLiteral("hypervisor")) > 0;
    probes.virtualMachine = environment::looksLikeVirtualMachine({vendorTexts, hypervisorFlag});
    probes.freeBytes = platform::DiskSpace::shared().freeBytes(documentsFolder);
    probes.clockError = UtilTools::checkTimeWucha();
    return probes;
}

}  // namespace velmora::bench
