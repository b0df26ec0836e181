/*
 * Writes each formatted log line to the current file, which is opened lazily on the first write or
 * path request. The sink rolls to a new file when the age or size limit is reached. Every switch
 * goes through startNewFile, which also lets the manager prune old files. If opening fails,
 * m_dropping stays set and lines are discarded until rollToNewFile opens a file.
 */
#include "support/logging/RollingFileSink.h"

#include <QFileInfo>

namespace velmora::logging {

RollingFileSink::RollingFileSink(ZRLogFileManager manager, RollingFileSettings settings, Clock clock)
    : m_manager(std::move(manager)), m_settings(settings), m_clock(std::move(clock))
{
}

QString RollingFileSink::currentFilePath()
{
    // Locks the sink's mutex itself, because spdlog's base_sink locks only around sink_it_ and
    // flush_.
    std::lock_guard lock(mutex_);
    return ensureOpen() ? m_file.fileName() : QString();
}

void RollingFileSink::rollToNewFile()
{
    std::lock_guard lock(mutex_);
    // Marks launch as done, so a later ensureOpen neither reuses nor starts yet another file.
    m_launched = true;
    startNewFile();
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    if (!ensureOpen())
        return;
    // Age is checked before writing, so a line never lands in an expired file.
    if (tooOld(m_clock())) {
        startNewFile();
        if (m_dropping)
            return;
    }
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (line.size() == 0 || line.data()[line.size() - 1] != '\n')
        line.push_back('\n');
    // Written through at once: the lines of a crash must already be on disk.
    m_file.write(line.data(), static_cast<qint64>(line.size()));
    m_file.flush();
    // Size is checked after the write, so a file can exceed maximumFileSize by up to one line.
    if (m_file.size() >= m_settings.maximumFileSize)
        startNewFile();
}

void RollingFileSink::flush_()
{
    if (m_file.isOpen())
        m_file.flush();
}

bool RollingFileSink::ensureOpen()
{
    if (!m_launched) {
        m_launched = true;
        // A failure at any step of reuse falls back to a fresh file.
        if (!(m_settings.reuseLastLogFileAtLaunch && reuseLastFile()))
            startNewFile();
    }
    return !m_dropping && m_file.isOpen();
}

bool RollingFileSink::reuseLastFile()
{
    const QStringList paths = m_manager.sortedLogFilePaths();
    if (paths.isEmpty())
        return false;
    // first() is the newest file, because the list is sorted newest first.
    const QString& last = paths.first();
    if (QFileInfo(last).size() >= m_settings.maximumFileSize)
        return false;
    // Set before tooOld, so a reused file's age counts from its original start.
    m_fileStarted = ZRLogFileManager::creationTime(last);
    if (tooOld(m_clock()))
        return false;
    m_file.setFileName(last);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_manager.deleteOldLogFiles(last);
    return true;
}

void RollingFileSink::startNewFile()
{
    m_file.close();
    const QDateTime now = m_clock();
    const QString path = m_manager.createNewLogFile(now);
    m_file.setFileName(path);
    m_dropping = path.isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (m_dropping)
        return;
    m_fileStarted = now;
    m_manager.deleteOldLogFiles(path);
}

bool RollingFileSink::tooOld(const QDateTime& now) const
{
    const auto limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(m_settings.rollingFrequency).count();
    // A zero frequency turns off rolling by age; with 86400 s, a file rolls once 86,400,000 ms
    // have passed since it started.
    return limitMs > 0 && m_fileStarted.isValid() && m_fileStarted.msecsTo(now) >= limitMs;
}

}  // namespace velmora::logging
