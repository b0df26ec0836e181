#pragma once

#include "runtime/ServiceSlot.h"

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

    static VirtualMachineProbe& shared() { return ServiceSlot<VirtualMachineProbe>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(VirtualMachineProbe* probe) { ServiceSlot<VirtualMachineProbe>::replace(probe); }
};

}  // namespace velmora::platform
