#pragma once

#include "platform/processes/ProcessList.h"

#include <QString>

namespace velmora::platform {

// Walks /proc: each process gives its command name (that of /proc/<pid>/comm, at most 15
// characters) and, when its executable link is readable (our own user's processes, or all when
// root), the executable's base name as well. Kernel threads are not programs and are left out.
class LinuxProcessList final : public ProcessList {
public:
    explicit LinuxProcessList(QString procRoot = QStringLiteral("/proc"));
    QList<RunningProcess> runningProcesses() const override;

private:
    QString m_procRoot;
};

}  // namespace velmora::platform
