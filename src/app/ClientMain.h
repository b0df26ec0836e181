#pragma once

namespace velmora {

// Starts the client: one instance per user, deployment configuration, kiosk lock, the application
// delegate and the first window; returns the exit code. The platform probes in force are whatever
// the caller installed (the Linux ones by default).
int runClient(int argc, char** argv);

}  // namespace velmora
