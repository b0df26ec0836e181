#pragma once

#include <memory>

namespace velmora {

class PlatformBackends;

// The process-wide services, made at start-up in one order and ended in the reverse order: log
// manager (logging starts later, with the launch), deployment configuration, executor, scheduler,
// notification centre, message ids, toaster, the platform's shared services (from the backends
// given, the media devices and capture permissions among them), gateway backend, server clock, object keys, object storage. Each is reached through its
// class's accessor (ServiceSlot); a stand-in put in place with setShared() wins until
// restoreDefaults(). The composition root owns one; so does the test main.
class Services {
public:
    // The backends outlive the services.
    explicit Services(PlatformBackends& backends);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Every service made afresh, as at start-up: stand-ins taken out, state dropped.
    void restoreDefaults();

private:
    struct Made;
    // Lets background work finish, then ends the services in the reverse order.
    void end();

    PlatformBackends& m_backends;
    std::unique_ptr<Made> m_made;
};

}  // namespace velmora
