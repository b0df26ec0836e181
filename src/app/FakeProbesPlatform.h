#pragma once

#include "app/LinuxPlatform.h"

namespace velmora {

// The Linux backends, except for probes that report a clean machine and stand-in devices where
// the machine has no camera or microphone: the demonstration client on virtual machines and nested
// X servers, where the real probes rightly flag the machine, and the exam page benchmark.
class FakeProbesPlatform final : public LinuxPlatform {
public:
    std::unique_ptr<platform::ProcessList> processList() override;
    std::unique_ptr<platform::DisplayList> displayList() override;
    std::unique_ptr<platform::VirtualMachineProbe> virtualMachineProbe() override;
    std::unique_ptr<platform::DiskSpace> diskSpace() override;
    std::unique_ptr<platform::DeviceManager> deviceManager() override;
    std::unique_ptr<platform::RtcEngine> rtcEngine() override;
};

}  // namespace velmora
