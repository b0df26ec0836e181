#include "platform/virtualmachine/LinuxVirtualMachineProbe.h"

#include <QFile>

namespace velmora::platform {

namespace {

const char* const kVendorFields[] = {"sys_vendor", "board_vendor", "chassis_vendor", "bios_vendor"};

bool hasHypervisorFlag(const QString& cpuInfoPath)
{
    QFile file(cpuInfoPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Every processor repeats the same flags; the first line is enough. /proc files report no
    // size, so read until a line comes back empty rather than asking atEnd().
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        if (!line.startsWith("flags"))
            continue;
        const int colon = line.indexOf(':');
        return colon >= 0 && line.mid(colon + 1).simplified().split(' ').contains("hypervisor");
    }
    return false;
}

}  // namespace

LinuxVirtualMachineProbe::LinuxVirtualMachineProbe(QString dmiDir, QString cpuInfoPath)
    : m_dmiDir(std::move(dmiDir)), m_cpuInfoPath(std::move(cpuInfoPath))
{
}

VirtualMachineSignals LinuxVirtualMachineProbe::readSignals() const
{
    VirtualMachineSignals found;
    for (const char* field : kVendorFields) {
        QFile file(m_dmiDir + QLatin1Char('/') + QLatin1String(field));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.read(1024)).trimmed();
        if (!text.isEmpty())
            found.vendorTexts << text;
    }
    found.hypervisorFlag = hasHypervisorFlag(m_cpuInfoPath);
    return found;
}

}  // namespace velmora::platform
