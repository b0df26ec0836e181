#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace velmora::test {

// Runs the main event loop until the condition holds or the deadline passes; true when it holds.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace velmora::test
