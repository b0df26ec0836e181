#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <vector>

namespace velmora::bench {

// Idle child processes, each under a name of its own (a link to sleep named "<prefix>NNN"), that
// make the machine as busy with processes as a crowded desktop. They are killed and reaped when
// this object goes, however the benchmark ends, and by the kernel should the benchmark die.
class IdleProcesses {
public:
    IdleProcesses(int count, const QString& namePrefix);
    ~IdleProcesses();
    IdleProcesses(const IdleProcesses&) = delete;
    IdleProcesses& operator=(const IdleProcesses&) = delete;

    int count() const { return static_cast<int>(m_children.size()); }

private:
    void startOne(const QByteArray& path);
    void stopAll();

    QTemporaryDir m_links;
    std::vector<pid_t> m_children;
};

}  // namespace velmora::bench
