#pragma once

#include <QDir>

namespace velmora::test {

// The process's live threads and open descriptors, as the kernel lists them.
struct ProcessCounts {
    qsizetype threads = 0;
    qsizetype descriptors = 0;

    static ProcessCounts now()
    {
        const auto entries = [](const char* folder) {
            return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        return {entries("/proc/self/task"), entries("/proc/self/fd")};
    }
    // Nothing grew by more than the tolerance.
    bool noMoreThan(const ProcessCounts& before, qsizetype tolerance) const
    {
        return threads <= before.threads + tolerance && descriptors <= before.descriptors + tolerance;
    }
};

}  // namespace velmora::test
