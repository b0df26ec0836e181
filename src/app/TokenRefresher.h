#pragma once

#include "runtime/Task.h"

#include <QObject>

namespace velmora {

// Keeps the gateway session alive after a login: every 1560 s it asks the gateway to refresh.
// start() replaces any running timer; stop() pauses it (ticks then do nothing until the next start).
class TokenRefresher final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kInterval{1560 * 1000};

    using QObject::QObject;
    void start();
    void stop() { m_enabled = false; }
    bool enabled() const { return m_enabled; }

private:
    void tick();

    bool m_enabled = false;
    TaskHandle m_timer;
};

}  // namespace velmora
