/*
 * Routes log calls through a LogWorker queue into one spdlog logger, whose distributing sink fans
 * out to the lazily built syslog and rolling-file sinks. log() filters by the atomic mask and
 * stamps the time on the caller's thread, then queues redaction and writing. Sink changes, rolls
 * and flushes go on the same queue, so they take effect in order with the messages. running()
 * finds the instance through a process-wide atomic pointer that sharedInstance() publishes.
 */
#include "support/logging/ZRLogManager.h"

#include "runtime/Console.h"
#include "runtime/ServiceSlot.h"
#include "support/logging/LogLevels.h"
#include "support/logging/LogWorker.h"
#include "support/logging/Redaction.h"
#include "support/logging/ZRFileLogFormatter.h"
#include "support/logging/ZRLogFormatter.h"

#include <spdlog/sinks/syslog_sink.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace velmora::logging {

namespace {

// Set by sharedInstance(); the destructor clears it only while it still points at the instance
// being destroyed.
std::atomic<ZRLogManager*> g_shared{nullptr};

// Written where messages were lost to a full queue, so the gap in the log shows.
LogWorker::DropNote noteDropped(std::shared_ptr<spdlog::logger> logger, RollingFileSink::Clock clock)
{
    return [logger = std::move(logger), clock = std::move(clock)](std::uint64_t dropped) {
        // A count of one gets the singular wording; any other count gets the numbered form.
        const QString note = dropped == 1 ? QStringLiteral("1 log message dropped: the log queue was full")
                                          : QStringLiteral("%1 log messages dropped: the log queue was full").arg(dropped);
        const QByteArray text = note.toUtf8();
        const spdlog::log_clock::time_point time{std::chrono::milliseconds(clock().toMSecsSinceEpoch())};
        logger->log(time, spdlog::source_loc{"", __LINE__, "noteDropped"}, spdlog::level::warn,
                    spdlog::string_view_t(text.constData(), static_cast<size_t>(text.size())));
    };
}

}  // namespace

ZRLogManager::ZRLogManager() : ZRLogManager(Options{}) {}

ZRLogManager::ZRLogManager(Options options)
    : m_options(std::move(options)),
      m_sinks(std::make_shared<spdlog::sinks::dist_sink_mt>()),
      m_logger(std::make_shared<spdlog::logger>("velmora", m_sinks))
{
    // The clock is filled in before the worker is made because noteDropped copies it; an empty
    // copy would throw std::bad_function_call when a drop is reported.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    m_worker = std::make_unique<LogWorker>(LogWorker::kCapacity, LogWorker::kWait, LogWorker::kWait,
                                           noteDropped(m_logger, m_options.clock));
    if (!m_options.makeOSSink) {
        m_options.makeOSSink = [] {
            // The syslog ident is the program's short name, with the pid and the user facility;
            // the last argument enables spdlog formatting, so the formatter set in osLogger()
            // applies.
            return std::make_shared<spdlog::sinks::syslog_sink_mt>(program_invocation_short_name, LOG_PID, LOG_USER, true);
        };
    }
    // The logger passes every level through; the mask checked in log() is the only filter.
    m_logger->set_level(spdlog::level::trace);
}

ZRLogManager::~ZRLogManager()
{
    ZRLogManager* self = this;
    // If another instance has been published since, g_shared is left alone; only a pointer to this
    // instance is cleared.
    g_shared.compare_exchange_strong(self, nullptr);
}

void ZRLogManager::start()
{
    sharedInstance();
}

ZRLogManager& ZRLogManager::sharedInstance()
{
    // The services make the manager at start-up; log statements reach it once it is started.
    ZRLogManager& made = ServiceSlot<ZRLogManager>::get();
    g_shared.store(&made);
    return made;
}

ZRLogManager* ZRLogManager::running()
{
    return g_shared.load();
}

spdlog::sink_ptr ZRLogManager::osLogger()
{
    std::lock_guard lock(m_lazyMutex);
    // The sink is made once and then kept, so add and remove hand the same sink pointer to the
    // distributing sink.
    if (!m_osLogger) {
        m_osLogger = m_options.makeOSSink();
        m_osLogger->set_formatter(std::make_unique<ZRLogFormatter>());
    }
    return m_osLogger;
}

std::shared_ptr<RollingFileSink> ZRLogManager::fileLogger()
{
    std::lock_guard lock(m_lazyMutex);
    if (!m_fileLogger) {
        // The sink is also built here when currentFilePath() or filePaths() is called before the
        // file logger was ever added.
        m_fileLogger = std::make_shared<RollingFileSink>(ZRLogFileManager(m_options.logsBaseFolder),
                                                         m_options.fileSettings, m_options.clock);
        m_fileLogger->set_formatter(std::make_unique<ZRFileLogFormatter>());
    }
    return m_fileLogger;
}

void ZRLogManager::addSink(spdlog::sink_ptr sink)
{
    // On the queue, so messages logged before still see the loggers they were logged to.
    m_worker->postKept([sinks = m_sinks, sink] {
        sinks->remove_sink(sink);  // adding twice writes once
        sinks->add_sink(sink);
    });
}

void ZRLogManager::removeSink(spdlog::sink_ptr sink)
{
    m_worker->postKept([sinks = m_sinks, sink] {
        // All sinks are flushed before the removal, so lines buffered in the leaving sink reach
        // its output.
        sinks->flush();
        sinks->remove_sink(sink);
    });
}

void ZRLogManager::addOSLogger() { addSink(osLogger()); }
void ZRLogManager::removeOSLogger() { removeSink(osLogger()); }
void ZRLogManager::addFileLogger() { addSink(fileLogger()); }
void ZRLogManager::removeFileLogger() { removeSink(fileLogger()); }

void ZRLogManager::switchLogLevel(unsigned mask)
{
    m_mask.store(mask);
}

QString ZRLogManager::currentFilePath()
{
    return fileLogger()->currentFilePath();
}

QStringList ZRLogManager::filePaths()
{
    return fileLogger()->fileManager().sortedLogFilePaths();
}

void ZRLogManager::createAndRollToNewFile()
{
    m_worker->postKept([file = fileLogger()] {
        file->rollToNewFile();
        Console::line(QStringLiteral("rollLogFileWithCompletionBlock"));
    });
}

void ZRLogManager::log(unsigned level, const char* function, int line, const QString& message)
{
    // The mask is checked first, so a filtered message costs no clock read, no copy and no queue
    // slot.
    if (!isEmitted(level, m_mask.load()))
        return;
    // The time is taken here rather than on the queue, so a backed-up queue does not shift the
    // stamps.
    const qint64 millis = m_options.clock().toMSecsSinceEpoch();
    const qsizetype fullLength = message.size();
    QString kept = message;
    if (fullLength > kMaxMessageLength) {
        qsizetype cut = kMaxMessageLength;
        // Cutting inside a surrogate pair would leave half a character: with 70 000 characters and
        // a high surrogate at index 65 535, 65 535 characters are kept and the note says 70 000.
        if (message.at(cut - 1).isHighSurrogate())
            --cut;
        kept.truncate(cut);
    }
    // The function name is copied into the task so it no longer depends on the caller's pointer; a
    // null name becomes empty.
    m_worker->post([logger = m_logger, level, function = std::string(function ? function : ""), line,
                    kept = std::move(kept), fullLength, millis] {
        // Redacted before the note goes on: a value the cut went through is hidden up to the cut.
        QString redacted = redact(kept);
        if (fullLength > kept.size())
            redacted += QStringLiteral("… [cut: %1 characters in all]").arg(fullLength);
        const QByteArray text = redacted.toUtf8();
        const spdlog::log_clock::time_point time{std::chrono::milliseconds(millis)};
        logger->log(time, spdlog::source_loc{"", line, function.c_str()}, spdlogLevelFor(level),
                    spdlog::string_view_t(text.constData(), static_cast<size_t>(text.size())));
    });
}

void ZRLogManager::flush()
{
    // The flush is queued behind all earlier messages, and drain() then waits until the queue has
    // run it.
    m_worker->postKept([logger = m_logger] { logger->flush(); });
    m_worker->drain();
}

bool ZRLogManager::flush(std::chrono::milliseconds within)
{
    const LogWorker::Clock::time_point deadline = LogWorker::Clock::now() + within;
    // One deadline covers both steps, so the whole wait stays within the bound; if posting fails,
    // draining is skipped and false is returned.
    return m_worker->postUntil([logger = m_logger] { logger->flush(); }, deadline) && m_worker->drainUntil(deadline);
}

}  // namespace velmora::logging
