/*
 * Sends each log line to a replaceable sink; the default one prints it to standard error behind a
 * "standin: " prefix and flushes at once.
 */
#include "StandinLog.h"

#include <cstdio>
#include <utility>

namespace velmora::standin {

StandinLog::StandinLog()
    : m_sink([](const QString& text) {
          std::fprintf(stderr, "standin: %s\n", text.toUtf8().constData());
          std::fflush(stderr);
      })
{
}

StandinLog::StandinLog(Sink sink) : m_sink(std::move(sink)) {}

void StandinLog::line(const QString& text) const
{
    // A StandinLog built from an empty Sink drops lines instead of calling an empty std::function.
    if (m_sink)
        m_sink(text);
}

}  // namespace velmora::standin
