#include "app/ClientMain.h"
#include "app/LinuxPlatform.h"
#include "platform/devices/DeviceLister.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/diskspace/FakeDiskSpace.h"
#include "platform/displays/FakeDisplayList.h"
#include "platform/processes/FakeProcessList.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "platform/virtualmachine/FakeVirtualMachineProbe.h"
#include "runtime/DeploymentConfig.h"

#include <QUrl>

namespace {

// The Linux backends, except for probes that report a clean machine.
class DemoPlatform final : public velmora::LinuxPlatform {
public:
    std::unique_ptr<velmora::platform::ProcessList> processList() override
    {
        return std::make_unique<velmora::platform::FakeProcessList>();
    }
    std::unique_ptr<velmora::platform::DisplayList> displayList() override
    {
        auto displays = std::make_unique<velmora::platform::FakeDisplayList>();
        displays->displays = {velmora::platform::DisplayInfo{QStringLiteral("eDP-1"), true}};
        return displays;
    }
    std::unique_ptr<velmora::platform::VirtualMachineProbe> virtualMachineProbe() override
    {
        return std::make_unique<velmora::platform::FakeVirtualMachineProbe>();
    }
    std::unique_ptr<velmora::platform::DiskSpace> diskSpace() override
    {
        return std::make_unique<velmora::platform::FakeDiskSpace>();
    }
    // The real devices, with a test-pattern camera and a tone microphone where the machine has none.
    std::unique_ptr<velmora::platform::DeviceManager> deviceManager() override
    {
        return std::make_unique<velmora::platform::LinuxDeviceManager>(
            velmora::platform::LinuxDeviceManager::Options{.standInDevices = true});
    }
    // The room publishes the same stand-ins where the machine has no camera or microphone.
    std::unique_ptr<velmora::platform::RtcEngine> rtcEngine() override
    {
        using velmora::platform::MediaDeviceType;
        velmora::platform::JanusEngineOptions options{
            .server = QUrl(velmora::DeploymentConfig::current().mediaServer)};
        if (velmora::platform::listMediaDevices(MediaDeviceType::Camera).isEmpty())
            options.videoSource = QStringLiteral("videotestsrc is-live=true");
        if (velmora::platform::listMediaDevices(MediaDeviceType::Microphone).isEmpty())
            options.audioSource = QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.2");
        return std::make_unique<velmora::platform::JanusRtcEngine>(options);
    }
};

}  // namespace

// The client for demonstrations on virtual machines and nested X servers, where the real probes
// rightly flag the machine: the same client with probes that report a clean machine, and stand-in
// devices where the machine has no camera or microphone. The
// production executable has no such switch.
int main(int argc, char** argv)
{
    DemoPlatform platform;
    return velmora::runClient(argc, argv, platform);
}
