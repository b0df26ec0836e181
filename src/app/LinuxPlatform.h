/*
 * Declares the production Linux factories. The class is not final and every factory is virtual, so
 * FakeProbesPlatform can subclass it and replace only the probes and media while keeping the rest.
 */
#pragma once

#include "app/PlatformBackends.h"

namespace velmora {

// The Linux backends of the production client.
class LinuxPlatform : public PlatformBackends {
public:
    // Every factory returns a newly built backend owned by the caller; calling one twice gives two
    // independent objects.
    std::unique_ptr<platform::SystemClock> systemClock() override;
    std::unique_ptr<platform::ProcessList> processList() override;
    std::unique_ptr<platform::DisplayList> displayList() override;
    std::unique_ptr<platform::VirtualMachineProbe> virtualMachineProbe() override;
    std::unique_ptr<platform::DiskSpace> diskSpace() override;
    std::unique_ptr<platform::WindowList> windowList() override;
    std::unique_ptr<platform::ProcessTerminator> processTerminator() override;
    std::unique_ptr<platform::ScreenCapture> screenCapture() override;
    std::unique_ptr<platform::DeviceManager> deviceManager() override;
    std::unique_ptr<platform::PermissionService> permissionService() override;
    std::unique_ptr<platform::DisplaySleep> displaySleep() override;
    std::unique_ptr<platform::RtcEngine> rtcEngine() override;
    std::unique_ptr<platform::RunningInstance> runningInstance() override;
    std::unique_ptr<platform::KioskLock> kioskLock() override;
    std::unique_ptr<platform::AppActivator> appActivator() override;
    std::unique_ptr<platform::Relauncher> relauncher() override;
    std::unique_ptr<platform::SettingsPaneOpener> settingsPaneOpener() override;
    std::unique_ptr<platform::TerminationRequests> terminationRequests() override;
    std::unique_ptr<platform::UrlOpener> urlOpener() override;
};

}  // namespace velmora
