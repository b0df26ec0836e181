/*
 * Shared setup for the log manager tests. CapturedLines stands in for the system log sink and
 * records, under the sink's mutex, both the formatted line and the bare payload. LoggingFixture
 * builds managers over a temporary folder, with a clock read from a shared atomic. The clock and
 * OS sink lambdas capture shared_ptrs, so setNow and advanceSeconds move time for managers already
 * built, and every manager from one fixture writes to the same CapturedLines.
 */
#pragma once

#include "support/logging/Log.h"
#include "support/logging/ZRLogManager.h"

#include <spdlog/sinks/base_sink.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::logging::test {

// Stands in for the system log: keeps each line as formatted and each bare message.
class CapturedLines final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex_);
        return m_lines;
    }
    std::vector<std::string> messages()
    {
        std::lock_guard lock(mutex_);
        return m_messages;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t line;
        // The formatter set on the sink builds the full line, so lines() shows the layout while
        // messages() keeps only the payload.
        formatter_->format(msg, line);
        m_lines.emplace_back(line.data(), line.size());
        m_messages.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_messages;
};

// A manager over a temporary log folder, a hand-set clock and an OS logger that keeps its lines.
class LoggingFixture : public ::testing::Test {
protected:
    static QDateTime launchTime() { return QDateTime(QDate(2024, 12, 30), QTime(12, 0, 0)); }

    // An empty base falls back to the fixture's temporary folder.
    std::unique_ptr<ZRLogManager> makeManager(const QString& base = {})
    {
        ZRLogManager::Options options;
        options.logsBaseFolder = base.isEmpty() ? dir.path() : base;
        // The clock holds milliseconds since the epoch; capturing the shared_ptr lets later setNow
        // calls reach this manager.
        options.clock = [now = now] { return QDateTime::fromMSecsSinceEpoch(now->load()); };
        options.makeOSSink = [sink = osLines] { return sink; };
        return std::make_unique<ZRLogManager>(std::move(options));
    }

    void setNow(const QDateTime& time) { now->store(time.toMSecsSinceEpoch()); }
    // Moves time forward atomically: seconds * 1000 milliseconds.
    void advanceSeconds(qint64 seconds) { now->fetch_add(seconds * 1000); }

    QString logsFolder() const { return ZRLogFileManager(dir.path()).logsDirectory(); }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty bytes, so a comparison fails instead of
        // throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Starts at launchTime, which is built in local time.
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(launchTime().toMSecsSinceEpoch());
    std::shared_ptr<CapturedLines> osLines = std::make_shared<CapturedLines>();
};

}  // namespace velmora::logging::test
