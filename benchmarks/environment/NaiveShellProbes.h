#pragma once

#include "environment/MonitorItems.h"

#include <QString>

namespace velmora::bench {

// The probes of a pass done the obvious way, with shell commands: the process names from
// "ps -axco command" and the virtual-machine signals from one "/bin/sh -c" probe; free space and
// clock as in the client. The yardstick the client's own probes are measured against.
environment::ProbeSnapshot naiveShellProbes(bool externalDisplay, const QString& documentsFolder);

}  // namespace velmora::bench
