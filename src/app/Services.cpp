/*
 * Builds every shared service in a fixed order and publishes each through its ServiceSlot for as
 * long as it lives. The Provided wrapper ties slot registration to the service's lifetime. Made
 * holds all of them, so destroying Made unregisters and frees them in reverse order. Services can
 * also tear the whole set down and build it again from the same backends.
 */
#include "app/Services.h"

#include "app/PlatformBackends.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/GatewayBackend.h"
#include "network/gateway/QtGatewayBackend.h"
#include "network/storage/ObjectKeyBuilder.h"
#include "network/storage/S3ObjectStorage.h"
#include "platform/clock/SystemClock.h"
#include "platform/devices/DeviceManager.h"
#include "platform/devices/PermissionService.h"
#include "platform/diskspace/DiskSpace.h"
#include "platform/displays/DisplayList.h"
#include "platform/displaysleep/DisplaySleep.h"
#include "platform/processes/ProcessList.h"
#include "platform/processkill/ProcessTerminator.h"
#include "platform/screencapture/ScreenCapture.h"
#include "platform/virtualmachine/VirtualMachineProbe.h"
#include "platform/windows/WindowList.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/Executor.h"
#include "runtime/NotificationCenter.h"
#include "runtime/QtScheduler.h"
#include "runtime/ServiceSlot.h"
#include "runtime/UuidSource.h"
#include "support/LoggingToaster.h"
#include "support/logging/ZRLogManager.h"

#include <QThreadPool>

namespace velmora {

namespace {

// Work still running in the background may reach a service; it gets this long to finish before
// the services end.
constexpr int kBackgroundGraceMs = 5000;

// One made service, reachable through its slot for as long as it lives.
template <typename Service>
class Provided {
public:
    // Clears the slot with replace(nullptr) before providing, so the slot is empty whatever it
    // held before the new service arrives.
    explicit Provided(std::unique_ptr<Service> made) : m_made(std::move(made))
    {
        ServiceSlot<Service>::replace(nullptr);
        ServiceSlot<Service>::provide(m_made.get());
    }
    // Empties the slot before m_made frees the service, so the slot is never left pointing at a
    // destroyed service.
    ~Provided()
    {
        ServiceSlot<Service>::replace(nullptr);
        ServiceSlot<Service>::provide(nullptr);
    }
    Provided(const Provided&) = delete;
    Provided& operator=(const Provided&) = delete;

private:
    std::unique_ptr<Service> m_made;
};

}  // namespace

// Members in the order of start-up; they end in the reverse order.
struct Services::Made {
    // Construction follows declaration order, not this list. The logs through toaster members,
    // which have default initializers, are built first, then the platform services in the order
    // listed here, then gateway through objectStorage.
    explicit Made(PlatformBackends& backends)
        : systemClock(backends.systemClock()),
          processList(backends.processList()),
          displayList(backends.displayList()),
          virtualMachineProbe(backends.virtualMachineProbe()),
          diskSpace(backends.diskSpace()),
          windowList(backends.windowList()),
          processTerminator(backends.processTerminator()),
          screenCapture(backends.screenCapture()),
          deviceManager(backends.deviceManager()),
          permissionService(backends.permissionService()),
          displaySleep(backends.displaySleep())
    {
    }

    // Declared first, so logging exists before every other service and is destroyed last, after
    // all of them.
    Provided<logging::ZRLogManager> logs{std::make_unique<logging::ZRLogManager>()};
    Provided<DeploymentConfig> deployment{std::make_unique<DeploymentConfig>()};
    Provided<Executor> executor{std::make_unique<ThreadPoolExecutor>()};
    Provided<Scheduler> scheduler{std::make_unique<QtScheduler>()};
    Provided<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    Provided<UuidSource> uuids{std::make_unique<UuidSource>()};
    Provided<Toaster> toaster{std::make_unique<LoggingToaster>()};
    // Filled from backends in the constructor; the other platform members below are filled the
    // same way.
    Provided<platform::SystemClock> systemClock;
    Provided<platform::ProcessList> processList;
    Provided<platform::DisplayList> displayList;
    Provided<platform::VirtualMachineProbe> virtualMachineProbe;
    Provided<platform::DiskSpace> diskSpace;
    Provided<platform::WindowList> windowList;
    Provided<platform::ProcessTerminator> processTerminator;
    Provided<platform::ScreenCapture> screenCapture;
    Provided<platform::DeviceManager> deviceManager;
    Provided<platform::PermissionService> permissionService;
    Provided<platform::DisplaySleep> displaySleep;
    // Declared after all platform services, so the network services are destroyed before any of
    // them.
    Provided<GatewayBackend> gateway{std::make_unique<QtGatewayBackend>()};
    Provided<ServerClock> serverClock{std::make_unique<ServerClock>()};
    Provided<storage::ObjectKeyBuilder> objectKeys{std::make_unique<storage::ObjectKeyBuilder>()};
    Provided<storage::ObjectStorage> objectStorage{std::make_unique<storage::S3ObjectStorage>()};
};

// Only a reference to the backends is kept, for restoreDefaults, so the backends must outlive this
// Services.
Services::Services(PlatformBackends& backends) : m_backends(backends), m_made(std::make_unique<Made>(backends)) {}

Services::~Services()
{
    end();
}

// Ends the whole set and builds a new one. This calls every backend factory a second time; with
// FakePlatform, its fields then point at the new fakes.
void Services::restoreDefaults()
{
    end();
    m_made = std::make_unique<Made>(m_backends);
}

void Services::end()
{
    // Waits at most 5000 ms for the global QThreadPool. If work is still running after that, the
    // wait's false result is ignored and the services end anyway. Only the global pool is waited
    // for.
    QThreadPool::globalInstance()->waitForDone(kBackgroundGraceMs);
    // Destroys Made and, with it, every service in reverse order. Once restoreDefaults has run,
    // m_made is already replaced, and a repeated end() meets an empty pointer, which reset leaves
    // alone.
    m_made.reset();
}

}  // namespace velmora
