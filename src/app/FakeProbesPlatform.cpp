#include "app/FakeProbesPlatform.h"

#include "platform/devices/DeviceLister.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"
#include "runtime/DeploymentConfig.h"

#include <QUrl>

namespace velmora {

std::unique_ptr<platform::ProcessList> FakeProbesPlatform::processList()
{
    return std::make_unique<platform::FakeProcessList>();
}

std::unique_ptr<platform::DisplayList> FakeProbesPlatform::displayList()
{
    auto displays = std::make_unique<platform::FakeDisplayList>();
    // Replaces whatever the fake lists by default with exactly one display.
    displays->displays = {platform::DisplayInfo{QStringLiteral("eDP-1"), true}};
    return displays;
}

std::unique_ptr<platform::VirtualMachineProbe> FakeProbesPlatform::virtualMachineProbe()
{
    return std::make_unique<platform::FakeVirtualMachineProbe>();
}

std::unique_ptr<platform::DiskSpace> FakeProbesPlatform::diskSpace()
{
    return std::make_unique<platform::FakeDiskSpace>();
}

// The real devices, with a test-pattern camera and a tone microphone where the machine has none.
std::unique_ptr<platform::DeviceManager> FakeProbesPlatform::deviceManager()
{
    return std::make_unique<platform::LinuxDeviceManager>(platform::LinuxDeviceManager::Options{.standInDevices = true});
}

// The room publishes the same stand-ins where the machine has no camera or microphone.
std::unique_ptr<platform::RtcEngine> FakeProbesPlatform::rtcEngine()
{
    using platform::MediaDeviceType;
    // Only the server is set here; every other option keeps its default unless a device type turns
    // out to be missing below.
    platform::JanusEngineOptions options{.server = QUrl(DeploymentConfig::current().mediaServer)};
    // The devices are listed again each time an engine is made. A camera that appears or goes away
    // between two room entries therefore changes the source the next engine uses.
    if (platform::listMediaDevices(MediaDeviceType::Camera).isEmpty())
        options.videoSource = QStringLiteral("videotestsrc is-live=true");
    if (platform::listMediaDevices(MediaDeviceType::Microphone).isEmpty())
        options.audioSource = QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.2");
    return std::make_unique<platform::JanusRtcEngine>(options);
}

}  // namespace velmora
