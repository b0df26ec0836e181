#include "app/ClientMain.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"

// The client for demonstrations on virtual machines and nested X servers, where the real probes
// rightly flag the machine: the same client with probes that report a clean machine. The
// production executable has no such switch.
int main(int argc, char** argv)
{
    using namespace velmora::platform;
    FakeProcessList processes;
    FakeDisplayList displays;
    displays.displays = {DisplayInfo{QStringLiteral("eDP-1"), true}};
    FakeVirtualMachineProbe virtualMachine;
    FakeDiskSpace disk;
    ProcessList::setShared(&processes);
    DisplayList::setShared(&displays);
    VirtualMachineProbe::setShared(&virtualMachine);
    DiskSpace::setShared(&disk);
    return velmora::runClient(argc, argv);
}
