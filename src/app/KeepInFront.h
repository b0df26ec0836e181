#pragma once

#include "runtime/Task.h"

#include <QObject>

namespace velmora {

namespace platform {
class AppActivator;
}

// During a locked exam: brings the client back to the front at once, then checks every 0.1 s and
// brings it back whenever it is no longer in front.
class KeepInFront final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kInterval{100};

    explicit KeepInFront(platform::AppActivator& activator, QObject* parent = nullptr);
    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }

private:
    platform::AppActivator& m_activator;
    TaskHandle m_timer;
    TaskHandle m_first;
};

}  // namespace velmora
