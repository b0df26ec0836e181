#pragma once

#include "platform/virtualmachine/VirtualMachineProbe.h"

#include <QString>

namespace velmora::platform {

// The SMBIOS manufacturer fields under /sys/class/dmi/id (system, board, chassis, BIOS vendor) and
// the "hypervisor" flag of /proc/cpuinfo. Product and board names are not read: they are model
// codes, and some real laptops are sold as "VM…" models.
class LinuxVirtualMachineProbe final : public VirtualMachineProbe {
public:
    explicit LinuxVirtualMachineProbe(QString dmiDir = QStringLiteral("/sys/class/dmi/id"),
                                      QString cpuInfoPath = QStringLiteral("/proc/cpuinfo"));
    VirtualMachineSignals readSignals() const override;

private:
    QString m_dmiDir;
    QString m_cpuInfoPath;
};

}  // namespace velmora::platform
