/*
 * Each factory builds a fresh production backend on every call, with no caching. The caller owns
 * the result. The choice of screen capture and the media server address are settled when the call
 * is made, not when LinuxPlatform is constructed.
 */
#include "app/LinuxPlatform.h"

#include "platform/activation/WindowAppActivator.h"
#include "platform/browser/DesktopUrlOpener.h"
#include "platform/clock/LinuxSystemClock.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/devices/LinuxPermissionService.h"
#include "platform/displaysleep/DBusDisplaySleep.h"
#include "platform/diskspace/LinuxDiskSpace.h"
#include "platform/displays/QtDisplayList.h"
#include "platform/kiosk/X11KioskLock.h"
#include "platform/processes/LinuxProcessList.h"
#include "platform/processkill/LinuxProcessTerminator.h"
#include "platform/relaunch/ProcessRelauncher.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "platform/screencapture/QtScreenCapture.h"
#include "platform/screencapture/XcbScreenCapture.h"
#include "platform/settingspane/LoggingSettingsPaneOpener.h"
#include "platform/singleinstance/SingleInstance.h"
#include "platform/termination/TerminationSignals.h"
#include "platform/virtualmachine/LinuxVirtualMachineProbe.h"
#include "platform/windows/X11WindowList.h"

#include "runtime/DeploymentConfig.h"

#include <QGuiApplication>
#include <QUrl>

namespace velmora {

std::unique_ptr<platform::SystemClock> LinuxPlatform::systemClock()
{
    return std::make_unique<platform::LinuxSystemClock>();
}

std::unique_ptr<platform::ProcessList> LinuxPlatform::processList()
{
    return std::make_unique<platform::LinuxProcessList>();
}

std::unique_ptr<platform::DisplayList> LinuxPlatform::displayList()
{
    return std::make_unique<platform::QtDisplayList>();
}

std::unique_ptr<platform::VirtualMachineProbe> LinuxPlatform::virtualMachineProbe()
{
    return std::make_unique<platform::LinuxVirtualMachineProbe>();
}

std::unique_ptr<platform::DiskSpace> LinuxPlatform::diskSpace()
{
    return std::make_unique<platform::LinuxDiskSpace>();
}

std::unique_ptr<platform::WindowList> LinuxPlatform::windowList()
{
    return std::make_unique<platform::X11WindowList>();
}

std::unique_ptr<platform::ProcessTerminator> LinuxPlatform::processTerminator()
{
    return std::make_unique<platform::LinuxProcessTerminator>();
}

// Decided per call from the Qt platform plugin name: "xcb" gets the XCB capture, and any other
// plugin, such as Wayland or offscreen, gets the Qt one.
std::unique_ptr<platform::ScreenCapture> LinuxPlatform::screenCapture()
{
    // On X11 the root window is read over a connection of our own, off the main thread.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<platform::XcbScreenCapture>();
    // Fallback for every non-X11 plugin.
    return std::make_unique<platform::QtScreenCapture>();
}

std::unique_ptr<platform::DeviceManager> LinuxPlatform::deviceManager()
{
    return std::make_unique<platform::LinuxDeviceManager>();
}

std::unique_ptr<platform::PermissionService> LinuxPlatform::permissionService()
{
    return std::make_unique<platform::LinuxPermissionService>();
}

std::unique_ptr<platform::DisplaySleep> LinuxPlatform::displaySleep()
{
    return std::make_unique<platform::DBusDisplaySleep>();
}

// The server URL is read from DeploymentConfig::current() each time an engine is made, so a
// deployment change affects the next room entry, not an engine already running.
std::unique_ptr<platform::RtcEngine> LinuxPlatform::rtcEngine()
{
    return std::make_unique<platform::JanusRtcEngine>(
        platform::JanusEngineOptions{.server = QUrl(DeploymentConfig::current().mediaServer)});
}

std::unique_ptr<platform::RunningInstance> LinuxPlatform::runningInstance()
{
    // Each instance is built with the same default server name, taken from SingleInstance.
    return std::make_unique<platform::SingleInstance>(platform::SingleInstance::defaultServerName());
}

std::unique_ptr<platform::KioskLock> LinuxPlatform::kioskLock()
{
    return std::make_unique<platform::X11KioskLock>();
}

std::unique_ptr<platform::AppActivator> LinuxPlatform::appActivator()
{
    return std::make_unique<platform::WindowAppActivator>();
}

// The bare relauncher; the composition root can wrap it, as HandOverRelauncher does, to release
// the single-instance handle before launching.
std::unique_ptr<platform::Relauncher> LinuxPlatform::relauncher()
{
    return std::make_unique<platform::ProcessRelauncher>();
}

std::unique_ptr<platform::SettingsPaneOpener> LinuxPlatform::settingsPaneOpener()
{
    return std::make_unique<platform::LoggingSettingsPaneOpener>();
}

std::unique_ptr<platform::TerminationRequests> LinuxPlatform::terminationRequests()
{
    return std::make_unique<platform::TerminationSignals>();
}

std::unique_ptr<platform::UrlOpener> LinuxPlatform::urlOpener()
{
    return std::make_unique<platform::DesktopUrlOpener>();
}

}  // namespace velmora
