#pragma once

#include <QString>

namespace velmora::logging {

// Level flags; a message is emitted when its flag is in the process-wide mask.
enum Level : unsigned {
    Error = 1,
    Warn = 2,
    Info = 4,
    Debug = 8,
    Verbose = 16,
};

// Sends one message through the logging set-up (OS log and log file), after redaction.
// Safe from any thread; does nothing until logging has been started.
void emitMessage(unsigned level, const char* function, int line, const QString& message);

}  // namespace velmora::logging

// A log message at a level, with the function and line it comes from.
#define VLOG_AT(level, message) ::velmora::logging::emitMessage((level), __func__, __LINE__, (message))
#define VLOG_INFO(message) VLOG_AT(::velmora::logging::Info, (message))
#define VLOG_WARN(message) VLOG_AT(::velmora::logging::Warn, (message))
#define VLOG_ERROR(message) VLOG_AT(::velmora::logging::Error, (message))
