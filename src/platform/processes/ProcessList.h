#pragma once

#include "runtime/ServiceSlot.h"

#include <QList>
#include <QStringList>

namespace velmora::platform {

struct RunningProcess {
    qint64 pid = 0;
    QStringList names;  // one or more, none empty
};

// The programs running on the machine, for the forbidden-software checks.
class ProcessList {
public:
    virtual ~ProcessList() = default;
    // Processes whose name cannot be read are left out. Safe from any thread.
    virtual QList<RunningProcess> runningProcesses() const = 0;
    // Every name of every running process.
    QStringList runningProcessNames() const;

    static ProcessList& shared() { return ServiceSlot<ProcessList>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(ProcessList* list) { ServiceSlot<ProcessList>::replace(list); }
};

}  // namespace velmora::platform
