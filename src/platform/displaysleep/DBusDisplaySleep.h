#pragma once

#include "platform/displaysleep/DisplaySleep.h"

#include <QDBusConnection>

namespace velmora::platform {

// The desktop's screen saver on the session bus (org.freedesktop.ScreenSaver Inhibit/UnInhibit).
// Without a bus or without the service, nothing is held and the reason is logged.
class DBusDisplaySleep final : public DisplaySleep {
public:
    // The session bus, reached on first use (not at start-up).
    DBusDisplaySleep() = default;
    // A given bus (tests use a private one).
    explicit DBusDisplaySleep(const QDBusConnection& bus);

    std::optional<quint32> inhibit(const QString& applicationName, const QString& reason) override;
    void uninhibit(quint32 cookie) override;

private:
    QDBusConnection& bus();

    std::optional<QDBusConnection> m_bus;
};

}  // namespace velmora::platform
