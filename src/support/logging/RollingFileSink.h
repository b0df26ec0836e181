#pragma once

#include "support/logging/ZRLogFileManager.h"

#include <spdlog/sinks/base_sink.h>

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <functional>
#include <mutex>

namespace velmora::logging {

struct RollingFileSettings {
    qint64 maximumFileSize = 3145728;
    std::chrono::seconds rollingFrequency{86400};
    bool reuseLastLogFileAtLaunch = true;
};

// Rolling log files on spdlog: continues the last file at launch when it is still young and small,
// starts a new one at the size or age limit, and lets the file manager prune old files.
// When the folder cannot be written, lines are dropped without a word.
class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    using Clock = std::function<QDateTime()>;

    RollingFileSink(ZRLogFileManager manager, RollingFileSettings settings, Clock clock);

    // Path of the file written now (opened on first use); empty when file output is dropped.
    QString currentFilePath();
    // Closes the current file and starts a new one.
    void rollToNewFile();
    const ZRLogFileManager& fileManager() const { return m_manager; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    bool ensureOpen();
    bool reuseLastFile();
    void startNewFile();
    bool tooOld(const QDateTime& now) const;

    const ZRLogFileManager m_manager;
    const RollingFileSettings m_settings;
    const Clock m_clock;
    QFile m_file;
    QDateTime m_fileStarted;
    bool m_launched = false;
    bool m_dropping = false;
};

}  // namespace velmora::logging
