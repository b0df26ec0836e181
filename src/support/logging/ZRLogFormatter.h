#pragma once

#include <spdlog/formatter.h>

#include <string>

namespace velmora::logging {

// Line of the OS log: "[ZR]" + level word + function + "-" + line + "\n" + message.
class ZRLogFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

    // The part both line formats share.
    static std::string body(const spdlog::details::log_msg& msg);
};

}  // namespace velmora::logging
