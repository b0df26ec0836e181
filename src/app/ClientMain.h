#pragma once

namespace velmora {

class PlatformBackends;

// Starts the client on the given backends (the production client passes LinuxPlatform): the
// services, one instance per user, deployment configuration, kiosk lock, the application delegate
// and the first window; returns the exit code.
int runClient(int argc, char** argv, PlatformBackends& backends);

}  // namespace velmora
