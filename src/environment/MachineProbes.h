#pragma once

#include "environment/MonitorItems.h"

#include <QString>

namespace velmora::environment {

// The probes of one monitor pass but the displays, which belong to the main thread: the process
// list, the virtual-machine signals, the free space and the clock. Runs off the main thread.
ProbeSnapshot probeMachine(bool externalDisplay, const QString& documentsFolder);

}  // namespace velmora::environment
