/*
 * Declares a PlatformBackends whose factories all return fakes, each also reachable through a
 * public non-owning pointer field for the test to drive. The fake classes are only
 * forward-declared, so a test that dereferences a field must include that fake's own header. Every
 * field stays nullptr until its factory has been called at least once, and then points at the fake
 * made by the latest call.
 */
#pragma once

#include "app/PlatformBackends.h"

namespace velmora::platform {
class FakeSystemClock;
class FakeProcessList;
class FakeDisplayList;
class FakeVirtualMachineProbe;
class FakeDiskSpace;
class FakeWindowList;
class FakeProcessTerminator;
class FakeScreenCapture;
class FakeDeviceManager;
class FakePermissionService;
class FakeDisplaySleep;
class FakeRtcEngine;
class FakeAppActivator;
class FakeKioskLock;
class FakeRelauncher;
class FakeRunningInstance;
class FakeSettingsPaneOpener;
class FakeTerminationRequests;
class FakeUrlOpener;
}  // namespace velmora::platform

namespace velmora {

// Fakes of every backend, for tests of the composition root. Each fake made is kept in view here
// (not owned; whoever asked for it owns it).
class FakePlatform final : public PlatformBackends {
public:
    // Each call makes a separate fake and repoints the matching field; it never hands back an
    // earlier one.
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

    // Whether a running client takes the URLs of the next launch.
    bool otherInstanceRunning = false;

    // Stays nullptr until systemClock() is called; dangles once the caller's unique_ptr frees the
    // fake.
    platform::FakeSystemClock* clock = nullptr;
    platform::FakeProcessList* processes = nullptr;
    platform::FakeDisplayList* displays = nullptr;
    platform::FakeVirtualMachineProbe* virtualMachine = nullptr;
    platform::FakeDiskSpace* disk = nullptr;
    platform::FakeWindowList* windows = nullptr;
    platform::FakeProcessTerminator* terminator = nullptr;
    platform::FakeScreenCapture* capture = nullptr;
    platform::FakeDeviceManager* devices = nullptr;
    platform::FakePermissionService* permissions = nullptr;
    // Filled by displaySleep(), despite its name.
    platform::FakeDisplaySleep* screenSaver = nullptr;
    platform::FakeRtcEngine* rtc = nullptr;  // the last one made
    // Filled by runningInstance(), which also copies otherInstanceRunning into the fake.
    platform::FakeRunningInstance* instance = nullptr;
    platform::FakeKioskLock* kiosk = nullptr;
    platform::FakeAppActivator* activator = nullptr;
    platform::FakeRelauncher* relaunch = nullptr;
    platform::FakeSettingsPaneOpener* settingsPanes = nullptr;
    platform::FakeTerminationRequests* termination = nullptr;
    platform::FakeUrlOpener* browser = nullptr;
};

}  // namespace velmora
