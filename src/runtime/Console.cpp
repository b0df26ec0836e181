/*
 * Writes one UTF-8 line to standard output under a mutex, so calls from different threads do not
 * interleave their lines.
 */
#include "runtime/Console.h"

#include <cstdio>
#include <mutex>

namespace velmora {

void Console::line(const QString& text)
{
    static std::mutex mutex;
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace velmora
