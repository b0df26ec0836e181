#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace velmora::test {

// Runs the event loop until the condition holds or the deadline passes; answers the condition.
// For tests on real sockets, where results arrive on later loop turns. A condition seen holding is
// not asked again: on a live screen it may already have changed, and the wait ended on what it saw.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    if (condition())
        return true;
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(std::chrono::milliseconds(5));
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!held && condition()) {
            held = true;
            loop.quit();
        }
    });
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return held || condition();
}

}  // namespace velmora::test
