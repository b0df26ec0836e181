/*
 * Gathers one pass's machine readings on the background thread. The display result and the
 * Documents path are passed in from the main thread; the rest are read from the shared platform
 * services and the server clock.
 */
#include "environment/MachineProbes.h"

#include "environment/EnvironmentRules.h"
#include "network/clock/ServerClock.h"
#include "platform/diskspace/DiskSpace.h"
#include "platform/processes/ProcessList.h"
#include "platform/virtualmachine/VirtualMachineProbe.h"

namespace velmora::environment {

ProbeSnapshot probeMachine(bool externalDisplay, const QString& documentsFolder)
{
    ProbeSnapshot probes;
    probes.processNames = platform::ProcessList::shared().runningProcessNames();
    probes.externalDisplay = externalDisplay;
    probes.virtualMachine = looksLikeVirtualMachine(platform::VirtualMachineProbe::shared().readSignals());
    probes.freeBytes = platform::DiskSpace::shared().freeBytes(documentsFolder);
    probes.clockError = ServerClock::shared().checkTimeWucha();
    return probes;
}

}  // namespace velmora::environment
