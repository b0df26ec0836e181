/*
 * Builds the OS-log line for one spdlog message: body() assembles the text, format() copies it
 * into spdlog's buffer, and clone() hands out a fresh formatter, which is enough because the class
 * holds no state.
 */
#include "support/logging/ZRLogFormatter.h"

#include "support/logging/LogLevels.h"

namespace velmora::logging {

std::string ZRLogFormatter::body(const spdlog::details::log_msg& msg)
{
    std::string line = "[ZR]";
    line += levelWord(msg.level);
    line += msg.source.funcname ? msg.source.funcname : "";
    line += '-';
    line += std::to_string(msg.source.line);
    line += '\n';
    line.append(msg.payload.data(), msg.payload.size());
    return line;
}

void ZRLogFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    const std::string line = body(msg);
    dest.append(line.data(), line.data() + line.size());
}

std::unique_ptr<spdlog::formatter> ZRLogFormatter::clone() const
{
    return std::make_unique<ZRLogFormatter>();
}

}  // namespace velmora::logging
