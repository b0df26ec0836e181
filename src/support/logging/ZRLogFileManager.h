#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora::logging {

// Where the log files live, how new ones are named, which files count, and which old ones go.
class ZRLogFileManager {
public:
    // baseFolder replaces the user's data folder (tests); empty means the user's data folder.
    explicit ZRLogFileManager(const QString& baseFolder = {});

    // <data folder>/ZRLog/Logs/<process name>
    QString logsDirectory() const { return m_directory; }

    // "yyyy.MM.dd-HH.mm.ss.log" from local time (calendar year).
    static QString newLogFileName(const QDateTime& time);
    static bool isLogFile(const QString& fileName);
    // When the file was started: from its name where it has our form, otherwise its modification time.
    static QDateTime creationTime(const QString& path);

    // Log files of the folder, newest first.
    QStringList sortedLogFilePaths() const;

    // Creates an empty file (mode 0600, folder 0700) named after `now`; empty when the folder
    // cannot be created or written. A name already taken gets "_1", "_2"... so no file is reused.
    QString createNewLogFile(const QDateTime& now) const;

    // Deletes the oldest log files beyond the count or the disk quota; the current file always stays.
    void deleteOldLogFiles(const QString& currentPath) const;

    int maximumNumberOfLogFiles = 7;
    qint64 logFilesDiskQuota = 10383360;

private:
    QString m_directory;
};

}  // namespace velmora::logging
