/*
 * Builds log-file lines from spdlog messages: a UTC date prefix followed by the body from
 * ZRLogFormatter, plus a local-time stamp helper.
 */
#include "support/logging/ZRFileLogFormatter.h"

#include "support/logging/ZRLogFormatter.h"

#include <chrono>

namespace velmora::logging {

QString ZRFileLogFormatter::dateText(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString ZRFileLogFormatter::getTimeStringWithDate(const QDateTime& date)
{
    return date.toLocalTime().toString(QStringLiteral("yyyy.MM.dd-HH.mm.ss.zzz"));
}

void ZRFileLogFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    // spdlog's time point is cut to whole milliseconds before it becomes a QDateTime.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(msg.time.time_since_epoch()).count();
    const QByteArray date = dateText(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC)).toUtf8();
    const std::string body = ZRLogFormatter::body(msg);
    dest.append(date.constData(), date.constData() + date.size());
    dest.append(body.data(), body.data() + body.size());
}

std::unique_ptr<spdlog::formatter> ZRFileLogFormatter::clone() const
{
    // The formatter holds no state, so a fresh instance is a full copy.
    return std::make_unique<ZRFileLogFormatter>();
}

}  // namespace velmora::logging
