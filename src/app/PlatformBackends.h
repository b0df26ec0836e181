#pragma once

#include <memory>

namespace velmora::platform {
class AppActivator;
class SystemClock;
class ProcessList;
class DisplayList;
class VirtualMachineProbe;
class DiskSpace;
class WindowList;
class ProcessTerminator;
class ScreenCapture;
class KioskLock;
class Relauncher;
class RunningInstance;
class SettingsPaneOpener;
class TerminationRequests;
class UrlOpener;
class DeviceManager;
class PermissionService;
class DisplaySleep;
class RtcEngine;
}  // namespace velmora::platform

namespace velmora {

// Makes the platform backends the client runs on. The composition root asks for each once; the
// production client takes the Linux ones (LinuxPlatform), tests and the demo their fakes.
class PlatformBackends {
public:
    virtual ~PlatformBackends() = default;

    // The shared services of the platform layer, made once by Services.
    virtual std::unique_ptr<platform::SystemClock> systemClock() = 0;
    virtual std::unique_ptr<platform::ProcessList> processList() = 0;
    virtual std::unique_ptr<platform::DisplayList> displayList() = 0;
    virtual std::unique_ptr<platform::VirtualMachineProbe> virtualMachineProbe() = 0;
    virtual std::unique_ptr<platform::DiskSpace> diskSpace() = 0;
    virtual std::unique_ptr<platform::WindowList> windowList() = 0;
    virtual std::unique_ptr<platform::ProcessTerminator> processTerminator() = 0;
    virtual std::unique_ptr<platform::ScreenCapture> screenCapture() = 0;
    virtual std::unique_ptr<platform::DeviceManager> deviceManager() = 0;
    virtual std::unique_ptr<platform::PermissionService> permissionService() = 0;
    virtual std::unique_ptr<platform::DisplaySleep> displaySleep() = 0;
    // A new audio/video room client; the exam page makes one for each time it enters the room.
    virtual std::unique_ptr<platform::RtcEngine> rtcEngine() = 0;

    // What the composition root hands to its parts.
    virtual std::unique_ptr<platform::RunningInstance> runningInstance() = 0;
    virtual std::unique_ptr<platform::KioskLock> kioskLock() = 0;
    virtual std::unique_ptr<platform::AppActivator> appActivator() = 0;
    virtual std::unique_ptr<platform::Relauncher> relauncher() = 0;
    virtual std::unique_ptr<platform::SettingsPaneOpener> settingsPaneOpener() = 0;
    virtual std::unique_ptr<platform::TerminationRequests> terminationRequests() = 0;
    virtual std::unique_ptr<platform::UrlOpener> urlOpener() = 0;
};

}  // namespace velmora
