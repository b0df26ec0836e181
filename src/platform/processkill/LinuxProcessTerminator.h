#pragma once

#include "platform/processkill/ProcessTerminator.h"

namespace velmora::platform {

// Sends SIGTERM with kill(2), directly (no shell). The owner is the owner of /proc/<pid>.
class LinuxProcessTerminator final : public ProcessTerminator {
public:
    explicit LinuxProcessTerminator(QString procRoot = QStringLiteral("/proc"));
    TerminateResult terminate(qint64 pid) override;

private:
    QString m_procRoot;
};

}  // namespace velmora::platform
