#pragma once

#include <QStringList>

namespace velmora::platform {

// One running program: its id and its names (as runningProcessNames() gives them).
struct RunningProcess {
    qint64 pid = 0;
    QStringList names;
};

// Names of the programs running on the machine, for the forbidden-software checks.
class ProcessList {
public:
    virtual ~ProcessList() = default;
    // One or more names per running program; processes whose name cannot be read are left out,
    // and no name is empty. Safe from any thread.
    virtual QStringList runningProcessNames() const = 0;
    // The same programs with their process ids. Safe from any thread.
    virtual QList<RunningProcess> runningProcesses() const = 0;

    static ProcessList& shared();
    // Installs a list (not owned); nullptr restores the Linux one.
    static void setShared(ProcessList* list);
};

}  // namespace velmora::platform
