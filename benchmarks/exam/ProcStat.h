#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// CPU ticks read from /proc at one moment: every thread of this process, the processes it started
// (the web engine's), and every thread of the bare pipeline.
struct ProcSample {
    struct Entry {
        QString name;
        double seconds = 0;
    };
    QHash<qint64, Entry> threads;      // of this process, by thread id
    QHash<qint64, Entry> descendants;  // processes below this one, but the bare pipeline
    double bare = 0;                   // all threads of the bare pipeline

    static ProcSample take(qint64 self, qint64 barePid);
    // Percent of one core between two samples, one line per thread and per process, then the
    // totals of each group ("group NAME PERCENT").
    static QStringList usage(const ProcSample& before, const ProcSample& after, double elapsedSeconds, qint64 self);
    // Which part of the client a thread of its process belongs to, by the name it carries.
    static QString groupOf(const QString& threadName, bool isMain);
};

}  // namespace velmora
