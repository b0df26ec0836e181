#pragma once

#include <spdlog/common.h>

namespace velmora::logging {

// A message goes out when every bit of its flag is in the mask; a message without a flag never does.
inline bool isEmitted(unsigned flag, unsigned mask)
{
    return flag != 0 && (flag & mask) == flag;
}

// spdlog carries our flag as its level: one level per level word, so the word survives the trip
// and the OS log gets a matching priority. Flags that are not one of the four named ones are Verbose.
inline spdlog::level::level_enum spdlogLevelFor(unsigned flag)
{
    switch (flag) {
    case 1: return spdlog::level::err;
    case 2: return spdlog::level::warn;
    case 4: return spdlog::level::info;
    case 8: return spdlog::level::debug;
    default: return spdlog::level::trace;
    }
}

inline const char* levelWord(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::err: return "Error";
    case spdlog::level::warn: return "Warn";
    case spdlog::level::info: return "Info";
    case spdlog::level::debug: return "Debug";
    default: return "Verbose";
    }
}

}  // namespace velmora::logging
