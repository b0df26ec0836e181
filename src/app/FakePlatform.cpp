/*
 * Each factory call makes a new default fake, stores a raw pointer to it in the matching public
 * field of FakePlatform, and hands ownership to the caller. A test then steers or inspects the
 * fake through that field. A second call for the same backend overwrites the field, so it only
 * ever shows the newest fake. The pointer dangles once the owner destroys its fake. The
 * running-instance fake also takes its setting from FakePlatform at the moment it is made.
 */
#include "app/FakePlatform.h"

#include "platform/activation/FakeAppActivator.h"
#include "platform/browser/FakeUrlOpener.h"
#include "platform/clock/FakeSystemClock.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/devices/FakePermissionService.h"
#include "platform/displaysleep/FakeDisplaySleep.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/processkill/FakeProcessTerminator.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/rtc/FakeRtcEngine.h"
#include "platform/screencapture/FakeScreenCapture.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "platform/singleinstance/FakeRunningInstance.h"
#include "platform/termination/FakeTerminationRequests.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"
#include "platform/windows/FakeWindowList.h"

namespace velmora {

namespace {

// Builds a default-constructed Fake and writes its address into the caller's field, passed by
// reference to the pointer. It then returns the owning pointer, which each factory converts to the
// unique_ptr of its interface type.
template <typename Fake>
std::unique_ptr<Fake> made(Fake*& kept)
{
    // Made before the field is set, so the field never points at a fake that failed to construct.
    auto fake = std::make_unique<Fake>();
    kept = fake.get();
    return fake;
}

}  // namespace

// Sets clock; a test that reads clock before the composition root asks for a system clock finds
// nullptr.
std::unique_ptr<platform::SystemClock> FakePlatform::systemClock()
{
    return made(clock);
}

std::unique_ptr<platform::ProcessList> FakePlatform::processList()
{
    return made(processes);
}

std::unique_ptr<platform::DisplayList> FakePlatform::displayList()
{
    return made(displays);
}

std::unique_ptr<platform::VirtualMachineProbe> FakePlatform::virtualMachineProbe()
{
    return made(virtualMachine);
}

std::unique_ptr<platform::DiskSpace> FakePlatform::diskSpace()
{
    return made(disk);
}

std::unique_ptr<platform::WindowList> FakePlatform::windowList()
{
    return made(windows);
}

std::unique_ptr<platform::ProcessTerminator> FakePlatform::processTerminator()
{
    return made(terminator);
}

std::unique_ptr<platform::ScreenCapture> FakePlatform::screenCapture()
{
    return made(capture);
}

std::unique_ptr<platform::DeviceManager> FakePlatform::deviceManager()
{
    return made(devices);
}

std::unique_ptr<platform::PermissionService> FakePlatform::permissionService()
{
    return made(permissions);
}

std::unique_ptr<platform::DisplaySleep> FakePlatform::displaySleep()
{
    return made(screenSaver);
}

std::unique_ptr<platform::RtcEngine> FakePlatform::rtcEngine()
{
    return made(rtc);
}

// The flag is copied into the fake at creation, so a test must set otherInstanceRunning before
// this call; changing it later leaves this fake as it was.
std::unique_ptr<platform::RunningInstance> FakePlatform::runningInstance()
{
    auto fake = made(instance);
    // A plain copy: the fake and FakePlatform keep separate values from here on.
    fake->otherIsRunning = otherInstanceRunning;
    return fake;
}

std::unique_ptr<platform::KioskLock> FakePlatform::kioskLock()
{
    return made(kiosk);
}

std::unique_ptr<platform::AppActivator> FakePlatform::appActivator()
{
    return made(activator);
}

std::unique_ptr<platform::Relauncher> FakePlatform::relauncher()
{
    return made(relaunch);
}

std::unique_ptr<platform::SettingsPaneOpener> FakePlatform::settingsPaneOpener()
{
    return made(settingsPanes);
}

std::unique_ptr<platform::TerminationRequests> FakePlatform::terminationRequests()
{
    return made(termination);
}

std::unique_ptr<platform::UrlOpener> FakePlatform::urlOpener()
{
    return made(browser);
}

}  // namespace velmora
