/*
 * Stops the display from blanking by calling Inhibit and UnInhibit on the screen saver service of
 * the session bus. Each call blocks, with a two-second limit. The bus is fetched on first use
 * unless one was given, and every failure is logged and turned into an empty result rather than
 * raised.
 */
#include "platform/displaysleep/DBusDisplaySleep.h"

#include "support/logging/Log.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace velmora::platform {

namespace {

constexpr auto kService = "org.freedesktop.ScreenSaver";
constexpr auto kPath = "/org/freedesktop/ScreenSaver";
constexpr auto kInterface = "org.freedesktop.ScreenSaver";
// A desktop that does not answer must not hold up the exam page.
constexpr int kTimeoutMs = 2000;

QDBusMessage call(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                          QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

}  // namespace

DBusDisplaySleep::DBusDisplaySleep(const QDBusConnection& bus) : m_bus(bus) {}

// The session bus is fetched once and then kept; a bus passed to the constructor is used as it is.
QDBusConnection& DBusDisplaySleep::bus()
{
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

std::optional<quint32> DBusDisplaySleep::inhibit(const QString& applicationName, const QString& reason)
{
    if (!bus().isConnected()) {
        VLOG_WARN(QStringLiteral("display sleep: no session bus; the display may blank during the exam"));
        return std::nullopt;
    }
    QDBusMessage message = call("Inhibit");
    message << applicationName << reason;
    // A timeout, a missing service or a refusal all give an invalid reply, which means nothing is
    // held.
    const QDBusReply<quint32> reply = bus().call(message, QDBus::Block, kTimeoutMs);
    if (!reply.isValid()) {
        VLOG_WARN(QStringLiteral("display sleep: inhibit refused (%1); the display may blank during the exam")
                      .arg(reply.error().name()));
        return std::nullopt;
    }
    return reply.value();
}

void DBusDisplaySleep::uninhibit(quint32 cookie)
{
    // Without a bus there is nothing to release, so the call is skipped without a log.
    if (!bus().isConnected())
        return;
    QDBusMessage message = call("UnInhibit");
    message << cookie;
    const QDBusMessage reply = bus().call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        VLOG_WARN(QStringLiteral("display sleep: release refused (%1)").arg(reply.errorName()));
}

}  // namespace velmora::platform
