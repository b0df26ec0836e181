#pragma once

#include <QStringList>

namespace velmora::platform {

// What the machine says about itself that can give a virtual machine away.
struct VirtualMachineSignals {
    QStringList vendorTexts;      // the firmware's manufacturer and vendor names
    bool hypervisorFlag = false;  // the CPU reports that it runs under a hypervisor
};

class VirtualMachineProbe {
public:
    virtual ~VirtualMachineProbe() = default;
    // Reads files only; safe from any thread.
    virtual VirtualMachineSignals readSignals() const = 0;

    static VirtualMachineProbe& shared();
    // Installs a probe (not owned); nullptr restores the Linux one.
    static void setShared(VirtualMachineProbe* probe);
};

}  // namespace velmora::platform
