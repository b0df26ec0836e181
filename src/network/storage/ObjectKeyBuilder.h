#pragma once

#include <QString>

#include <limits>
#include <mutex>

namespace velmora::platform {
class SystemClock;
}

namespace velmora::storage {

// Object keys "<prefix>/<cosType>_<ms>.jpg" with the local wall-clock milliseconds at the start of
// the upload. Within a run the millisecond part strictly increases, so two uploads in the same
// millisecond (or after the clock stepped back) never overwrite each other.
class ObjectKeyBuilder {
public:
    // A null clock means the process-wide clock at the time of each use.
    explicit ObjectKeyBuilder(const platform::SystemClock* clock = nullptr) : m_clock(clock) {}

    QString keyFor(const QString& prefix, const QString& cosType);
    // max(now, last + 1), under the builder's lock.
    qint64 nextMillis();

    static ObjectKeyBuilder& shared();

private:
    const platform::SystemClock* m_clock;
    std::mutex m_mutex;
    qint64 m_last = std::numeric_limits<qint64>::min();
};

}  // namespace velmora::storage
