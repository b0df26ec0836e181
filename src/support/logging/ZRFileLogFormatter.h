#pragma once

#include <spdlog/formatter.h>

#include <QDateTime>
#include <QString>

namespace velmora::logging {

// Line of a log file: the message time ("yyyy-MM-dd HH:mm:ss +0000", UTC) followed by the OS log line.
class ZRFileLogFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

    static QString dateText(const QDateTime& date);
    // Local time in the log-file-name form plus milliseconds: "yyyy.MM.dd-HH.mm.ss.zzz".
    static QString getTimeStringWithDate(const QDateTime& date);
};

}  // namespace velmora::logging
