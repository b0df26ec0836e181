#pragma once

#include "support/logging/RollingFileSink.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora::logging {

class LogWorker;

// Owns the OS logger (syslog) and the rolling file logger and the level mask. Messages are redacted,
// formatted and written on the logging queue, in the order they were logged.
class ZRLogManager {
public:
    struct Options {
        QString logsBaseFolder;                          // empty: the user's data folder
        RollingFileSink::Clock clock;                    // empty: the current time
        std::function<spdlog::sink_ptr()> makeOSSink;    // empty: syslog
        RollingFileSettings fileSettings;
    };

    ZRLogManager();
    explicit ZRLogManager(Options options);
    ~ZRLogManager();

    ZRLogManager(const ZRLogManager&) = delete;
    ZRLogManager& operator=(const ZRLogManager&) = delete;

    // Creates the shared instance (once); from then on log statements reach it.
    static void start();
    static ZRLogManager& sharedInstance();
    // The shared instance if it exists, else nullptr; never creates it.
    static ZRLogManager* running();

    void addOSLogger();
    void removeOSLogger();
    void addFileLogger();
    void removeFileLogger();

    // A message goes out when its level flag is contained in the mask.
    void switchLogLevel(unsigned mask);
    unsigned logLevel() const { return m_mask.load(); }

    QString currentFilePath();
    QStringList filePaths();
    // Starts a new log file on the queue and says so on the console when done.
    void createAndRollToNewFile();

    // Longer messages (a whole reply body) are cut to this many characters, with the full length noted,
    // so one reply cannot push the history out of the size-limited log files.
    static constexpr qsizetype kMaxMessageLength = 64 * 1024;

    // Never hangs on a stuck disk: a message that finds the queue full for too long, or at all once the
    // exit's flush has begun, is dropped, and the log then tells how many were.
    void log(unsigned level, const char* function, int line, const QString& message);
    // Waits until everything logged so far is written.
    void flush();
    // Waits for that at most `within` (the exit must not hang on the log); answers whether all was written.
    bool flush(std::chrono::milliseconds within);

private:
    spdlog::sink_ptr osLogger();
    std::shared_ptr<RollingFileSink> fileLogger();
    void addSink(spdlog::sink_ptr sink);
    void removeSink(spdlog::sink_ptr sink);

    Options m_options;
    std::atomic<unsigned> m_mask{31};
    std::shared_ptr<spdlog::sinks::dist_sink_mt> m_sinks;
    std::shared_ptr<spdlog::logger> m_logger;  // shared with the queued tasks, which may outlive us
    std::mutex m_lazyMutex;
    spdlog::sink_ptr m_osLogger;
    std::shared_ptr<RollingFileSink> m_fileLogger;
    std::unique_ptr<LogWorker> m_worker;  // last: stops (and drains) before the sinks go
};

}  // namespace velmora::logging
