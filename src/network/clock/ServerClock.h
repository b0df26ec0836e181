#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace velmora {

// The client's view of the platform's clock. One fetch of the server time synchronises it; from then
// on it advances with the uptime in whole seconds. Written on the main thread (fetch replies), read
// from any thread.
class ServerClock {
public:
    using TimeCallback = std::function<void(const QString& t)>;

    // Stands in for "t" when the server time could not be fetched.
    static constexpr const char* kMissingTime = "-1001";
    static constexpr const char* kTimePath = "examinee/api/common/time";
    // Local and server clocks this far apart (or more) count as a clock error.
    static constexpr qint64 kMaxClockErrorMillis = 300000;

    static ServerClock& shared();

    // "t" for a request: at once when synchronised, otherwise after a fetch (on the main thread).
    void getTimestamp(TimeCallback callback);
    // The current server time without a fetch, at once.
    void getServerTime(const TimeCallback& callback) const;
    // Always fetches and synchronises.
    void getTimestampLogin(TimeCallback callback);
    // Fetches the server time and stores it as the user default "time_stamp"; the clock is left as
    // it is. No callback on failure.
    void updateLocalTime(TimeCallback callback);

    void synchronise(qint64 serverMillis);
    bool isSynchronised() const;
    // (uptime - uptime base) * 1000 + server time, truncated; 0 and 0 before the first synchronisation.
    qint64 currentServerTime() const;
    // Whether the local wall clock is at least five minutes off the server time.
    bool checkTimeWucha() const;
    // Seconds of uptime since the last synchronisation.
    double dateOfNow() const;
    // Whether the local time is at least 60 s past the stored "time_stamp".
    bool timeIsExpire() const;

    // Back to unsynchronised (tests).
    void reset();

    // Whole seconds since boot, or -1 when unknown.
    static qint64 uptime();
    // Local wall-clock milliseconds since 1970.
    static qint64 nowMillis();

private:
    enum class FetchOutcome { Time, BadReply, Failure, Dropped };
    using FetchDone = std::function<void(FetchOutcome outcome, qint64 serverMillis)>;

    static void fetch(FetchDone done);
    // Fetches, synchronises on a trusted reply and calls back with "t" or the missing-time text;
    // the toast on an untrusted reply is the caller's choice.
    void fetchAndSynchronise(TimeCallback callback, bool warnOnBadReply);
    static void warnNetwork();

    mutable std::mutex m_mutex;
    std::optional<qint64> m_serverMillis;
    double m_uptimeBase = 0;
};

}  // namespace velmora
