/*
 * Samples per-thread and per-process CPU time from /proc and turns two samples into
 * percent-of-one-core lines. readStat parses one stat file, numbers lists the numeric entries of a
 * folder, and threadsOf sums a process's threads. ProcSample::take builds one sample: this
 * process's threads, the processes whose parent chain reaches this process (bare pipeline
 * excluded), and the bare pipeline's total. usage then subtracts an earlier sample from a later
 * one, naming each thread's group with groupOf.
 */
#include "ProcStat.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <unistd.h>

#include <algorithm>

namespace velmora {
namespace {

// One parsed stat file: command name, parent pid and user plus system CPU time in seconds.
struct Stat {
    QString name;
    qint64 parent = 0;
    double seconds = 0;
};

// The command name sits in parentheses and may hold spaces; the parent is field 4, utime and
// stime are fields 14 and 15.
bool readStat(const QString& path, Stat* stat)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromLatin1(file.readAll());
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
    // lastIndexOf is used so a command name that itself holds ')' still parses; a file without the
    // parentheses is rejected.
    if (open < 0 || close < open)
        return false;
    // After ") " fields[0] is field 3 (state), so fields[1] is the parent and fields[11],
    // fields[12] are utime and stime; 13 fields are needed to reach index 12.
    const QStringList fields = text.mid(close + 2).split(QLatin1Char(' '));
    if (fields.size() < 13)
        return false;
    stat->name = text.mid(open + 1, close - open - 1);
    stat->parent = fields.at(1).toLongLong();
    // Ticks become seconds: utime 250 plus stime 50 at 100 ticks per second gives 3.0.
    stat->seconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    return true;
}

// Returns the folder's entries that parse as integers, so names such as "self" under /proc are
// skipped.
QList<qint64> numbers(const QString& folder)
{
    QList<qint64> result;
    for (const QString& entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 n = entry.toLongLong(&ok);
        if (ok)
            result << n;
    }
    return result;
}

// Threads that end between listing and reading fail readStat and add nothing; no readable thread
// gives 0.
double threadsOf(qint64 pid)
{
    double total = 0;
    for (qint64 tid : numbers(QStringLiteral("/proc/%1/task").arg(pid))) {
        Stat stat;
        if (readStat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid), &stat))
            total += stat.seconds;
    }
    return total;
}

QString percent(double value)
{
    // One decimal: 12.345 prints as "12.3".
    return QString::number(value, 'f', 1);
}

}  // namespace

ProcSample ProcSample::take(qint64 self, qint64 barePid)
{
    ProcSample sample;
    for (qint64 tid : numbers(QStringLiteral("/proc/%1/task").arg(self))) {
        Stat stat;
        if (readStat(QStringLiteral("/proc/%1/task/%2/stat").arg(self).arg(tid), &stat))
            sample.threads.insert(tid, {stat.name, stat.seconds});
    }
    QHash<qint64, Stat> processes;
    for (qint64 pid : numbers(QStringLiteral("/proc"))) {
        Stat stat;
        if (readStat(QStringLiteral("/proc/%1/stat").arg(pid), &stat))
            processes.insert(pid, stat);
    }
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        // Below this process, not the bare pipeline: walk up the parents.
        bool below = false;
        // The walk stops at pid 1, or at 0 when a parent is missing from the map (value() yields a
        // default Stat), or after 64 hops. Example with self 100: 300 (parent 200), 200 (parent
        // 100) reaches 100 and counts; anything under the bare pipeline breaks first.
        for (qint64 up = it.value().parent, hops = 0; up > 1 && hops < 64; ++hops) {
            if (up == barePid || it.key() == barePid)
                break;
            if (up == self) {
                below = true;
                break;
            }
            up = processes.value(up).parent;
        }
        if (below && it.key() != barePid)
            sample.descendants.insert(it.key(), {it.value().name, threadsOf(it.key())});
    }
    // Without a bare pipeline the bare total stays 0.
    if (barePid > 0)
        sample.bare = threadsOf(barePid);
    return sample;
}

// Order decides: main first, then software GL, then pooled captures, then any name with a colon,
// then the media prefixes, else other.
QString ProcSample::groupOf(const QString& name, bool isMain)
{
    if (isMain)
        return QStringLiteral("main");
    if (name.startsWith(QLatin1String("llvmpipe")) || name.startsWith(QLatin1String("softpipe")))
        return QStringLiteral("gl");
    static const QStringList media{QStringLiteral("gst"),     QStringLiteral("Gst"),     QStringLiteral("nice"),
                                   QStringLiteral("webrtc"),  QStringLiteral("rtp"),     QStringLiteral("room media"),
                                   QStringLiteral("videotes"), QStringLiteral("audiotes"), QStringLiteral("queue"),
                                   QStringLiteral("dtls"),    QStringLiteral("srtp"),    QStringLiteral("pulse"),
                                   QStringLiteral("v4l2"),    QStringLiteral("vp8"),     QStringLiteral("opus")};
    // The background executor's threads: the captures (face checks, screenshots, uploads) and the
    // worker threads OpenCV starts from them, which carry their name.
    if (name.startsWith(QLatin1String("Thread (pooled)")))
        return QStringLiteral("captures");
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("media");
    for (const QString& prefix : media)
        if (name.startsWith(prefix))
            return QStringLiteral("media");
    return QStringLiteral("other");
}

QStringList ProcSample::usage(const ProcSample& before, const ProcSample& after, double elapsed, qint64 self)
{
    QStringList lines;
    QMap<QString, double> groups;
    struct Row {
        double percent;
        QString line;
    };
    QList<Row> rows;
    for (auto it = after.threads.cbegin(); it != after.threads.cend(); ++it) {
        // A thread absent from before counts from 0, so all its time lands in this interval: 1.5 s
        // over 10 s elapsed gives 15.0.
        const double used = 100.0 * (it.value().seconds - before.threads.value(it.key()).seconds) / elapsed;
        const QString group = groupOf(it.value().name, it.key() == self);
        groups[QStringLiteral("client_") + group] += used;
        groups[QStringLiteral("client_total")] += used;
        rows.append({used, QStringLiteral("thread %1 %2 %3 %4").arg(group).arg(it.key()).arg(percent(used), it.value().name)});
    }
    for (auto it = after.descendants.cbegin(); it != after.descendants.cend(); ++it) {
        const double used = 100.0 * (it.value().seconds - before.descendants.value(it.key()).seconds) / elapsed;
        groups[QStringLiteral("webengine_total")] += used;
        rows.append({used, QStringLiteral("process webengine %1 %2 %3").arg(it.key()).arg(percent(used), it.value().name)});
    }
    // Descending by percent; stable, so ties keep the hash order they were appended in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.percent > b.percent; });
    for (const Row& row : rows)
        if (row.percent >= 0.05)
            lines << row.line;
    groups[QStringLiteral("bare_total")] = 100.0 * (after.bare - before.bare) / elapsed;
    // Every group is printed, zero or not, in the QMap's alphabetical key order.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        lines << QStringLiteral("group %1 %2").arg(it.key(), percent(it.value()));
    return lines;
}

}  // namespace velmora
