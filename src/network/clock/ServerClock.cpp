/*
 * Keeps an estimate of the server clock. A fetch of the time endpoint yields server milliseconds,
 * synchronise stores them with the current uptime as base, and currentServerTime adds the uptime
 * elapsed since then. fetch turns each reply into one of four outcomes, which fetchAndSynchronise
 * and updateLocalTime map to callbacks, console lines and a network toast. The mutex guards the
 * stored time and base. updateLocalTime separately keeps a fetched time in the user defaults,
 * which timeIsExpire compares with the local clock.
 */
#include "network/clock/ServerClock.h"

#include "models/ModelFields.h"
#include "network/clock/ClockDates.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/clock/SystemClock.h"
#include "runtime/Console.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/JsonRead.h"
#include "runtime/ServiceSlot.h"
#include "support/SystemCacheTools.h"
#include "support/Toast.h"
#include "support/logging/Log.h"

#include <QJsonObject>

#include <cmath>
#include <limits>
#include <utility>

namespace velmora {

namespace {

// Written by updateLocalTime and read back by timeIsExpire.
const QString kTimeStampKey = QStringLiteral("time_stamp");

// The server time of a reply that can be trusted: code 200 and a positive data.time.
std::optional<qint64> serverMillisOf(const QJsonValue& reply)
{
    const QJsonObject object = reply.toObject();
    // Any code other than 200 is rejected before data is looked at.
    if (json::integerOr(object, QStringLiteral("code")) != 200)
        return std::nullopt;
    // Read like any integer of a reply: blanks before the digits skipped, a fraction dropped.
    const auto time = fields::readableInteger(object.value(QStringLiteral("data")).toObject(), u"time");
    // A missing, zero or negative time is rejected, so the clock is never set to 1970 or earlier.
    if (!time || *time <= 0)
        return std::nullopt;
    return time;
}

}  // namespace

ServerClock& ServerClock::shared()
{
    return ServiceSlot<ServerClock>::get();
}

void ServerClock::fetch(FetchDone done)
{
    const QString url = DeploymentConfig::current().gatewayBase + QString::fromLatin1(kTimePath);
    // A reply the gateway keeps to itself (10408) ends the fetch too, or its caller would wait forever.
    NetRequestClass::NetRequestGET(url, {.onReply =
                                             [done](const QJsonValue& reply) {
                                                 // A reply that arrived but fails serverMillisOf is
                                                 // reported as BadReply with 0, not as a transport
                                                 // failure.
                                                 if (const auto millis = serverMillisOf(reply))
                                                     done(FetchOutcome::Time, *millis);
                                                 else
                                                     done(FetchOutcome::BadReply, 0);
                                             },
                                         .onFailure = [done](const NetError&) { done(FetchOutcome::Failure, 0); },
                                         .onDropped = [done] { done(FetchOutcome::Dropped, 0); }});
}

void ServerClock::warnNetwork()
{
    // Shows the poor-network toast with the input_warn icon.
    Toaster::shared().showIcon(QStringLiteral("您当前网络不佳！"), QStringLiteral("input_warn"), nullptr);
}

void ServerClock::getTimestamp(TimeCallback callback)
{
    // Once synchronised, no request is made: the time is computed from uptime and the callback
    // runs before getTimestamp returns.
    if (isSynchronised()) {
        callback(QString::number(currentServerTime()));
        return;
    }
    // Passes true, so an untrusted reply here also shows the network toast.
    fetchAndSynchronise(std::move(callback), true);
}

void ServerClock::getServerTime(const TimeCallback& callback) const
{
    // Before any synchronisation, server and base are both 0, so this reports uptime in ms, for
    // example "120000" at 120 s of uptime, not a server time.
    callback(QString::number(currentServerTime()));
}

void ServerClock::getTimestampLogin(TimeCallback callback)
{
    // Passes false, so an untrusted reply at login only logs error1; a transport failure still
    // toasts.
    fetchAndSynchronise(std::move(callback), false);
}

void ServerClock::fetchAndSynchronise(TimeCallback callback, bool warnOnBadReply)
{
    // The callback is moved into the lambda, which the request keeps until its outcome arrives.
    fetch([this, callback = std::move(callback), warnOnBadReply](FetchOutcome outcome, qint64 millis) {
        switch (outcome) {
        case FetchOutcome::Time:
            // Synchronises before calling back, so code in the callback already sees
            // isSynchronised as true.
            synchronise(millis);
            callback(QString::number(millis));
            return;
        case FetchOutcome::BadReply:
            Console::line(QStringLiteral("error1"));
            if (warnOnBadReply)
                warnNetwork();
            break;
        case FetchOutcome::Failure:
            Console::line(QStringLiteral("failure1"));
            warnNetwork();
            break;
        case FetchOutcome::Dropped:
            // Not the network's fault: no toast, as the gateway shows none for it.
            VLOG_INFO(QStringLiteral("server time: the gateway kept the reply; taken as a failed fetch"));
            break;
        }
        // Only Time returns early; BadReply, Failure and Dropped all reach this line, so each
        // outcome ends in one callback with either the time or kMissingTime.
        callback(QString::fromLatin1(kMissingTime));
    });
}

void ServerClock::updateLocalTime(TimeCallback callback)
{
    // The clock is not synchronised here; only the user default changes.
    fetch([callback = std::move(callback)](FetchOutcome outcome, qint64 millis) {
        switch (outcome) {
        case FetchOutcome::Time: {
            const QString text = QString::number(millis);
            // Stored as decimal text, which timeIsExpire reads back with toLongLong.
            SystemCacheTools::saveUserDefaultInforByValue(text, kTimeStampKey);
            callback(text);
            return;
        }
        // No failing outcome calls the callback, so callers must not wait on it for completion.
        case FetchOutcome::BadReply:
            Console::line(QStringLiteral("更新请求的时间戳 error"));
            return;
        case FetchOutcome::Failure:
        case FetchOutcome::Dropped:
            Console::line(QStringLiteral("更新请求的时间戳 failure"));
            return;
        }
    });
}

void ServerClock::synchronise(qint64 serverMillis)
{
    // The uptime is read before taking the lock, keeping the platform call outside it.
    const double base = static_cast<double>(uptime());
    std::lock_guard lock(m_mutex);
    // Time and base are written under one lock, so a reader never pairs a new time with an old
    // base.
    m_serverMillis = serverMillis;
    m_uptimeBase = base;
}

bool ServerClock::isSynchronised() const
{
    std::lock_guard lock(m_mutex);
    return m_serverMillis.has_value();
}

qint64 ServerClock::currentServerTime() const
{
    qint64 server = 0;
    double base = 0;
    {
        std::lock_guard lock(m_mutex);
        server = m_serverMillis.value_or(0);
        base = m_uptimeBase;
    }
    // Uptime has whole-second resolution, so the result moves in 1000 ms steps. For example,
    // synchronised at uptime 100 with server 5000000, at uptime 103 it gives 5003000.
    const double value = std::trunc((static_cast<double>(uptime()) - base) * 1000.0 + static_cast<double>(server));
    // Keep the conversion defined for values no real clock produces.
    constexpr double kLimit = 9223372036854774784.0;  // largest double below 2^63
    // NaN and out-of-range values would make the cast below undefined, so they map to 0 or to the
    // qint64 limits first.
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

bool ServerClock::checkTimeWucha() const
{
    qint64 difference = 0;
    // An overflowing subtraction counts as a clock error instead of wrapping around.
    if (__builtin_sub_overflow(currentServerTime(), nowMillis(), &difference))
        return true;
    // Exactly 300000 ms apart in either direction already counts; server 1000000 with local 700000
    // gives 300000, so the result is true.
    return difference >= kMaxClockErrorMillis || difference <= -kMaxClockErrorMillis;
}

double ServerClock::dateOfNow() const
{
    // Only the base is read under the lock; the uptime call happens outside it.
    const double base = [this] {
        std::lock_guard lock(m_mutex);
        return m_uptimeBase;
    }();
    // Before any synchronisation the base is 0, so this returns the whole uptime.
    return static_cast<double>(uptime()) - base;
}

bool ServerClock::timeIsExpire() const
{
    // A missing or non-numeric value reads as 0, meaning 1970, so the check then reports expired.
    const qint64 stored = SystemCacheTools::getUserDefaultInforByKey(kTimeStampKey).toLongLong();
    // fromMillis drops the stored milliseconds, so a time of 1000999 starts at second 1000.
    const QDateTime start = ClockDates::fromMillis(stored);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMillis());
    // Stored 1000000 with local 1060000 gives 60 s, which counts as expired; 59.9 s does not.
    return ClockDates::secondsBetween(start, now) >= 60.0;
}

void ServerClock::reset()
{
    std::lock_guard lock(m_mutex);
    m_serverMillis.reset();
    // The base also returns to 0, so dateOfNow and currentServerTime act as before the first
    // synchronisation.
    m_uptimeBase = 0;
}

qint64 ServerClock::uptime()
{
    // The platform clock gives whole seconds, or -1 when unknown, and that value feeds the
    // arithmetic above unchanged.
    return platform::SystemClock::shared().uptimeSeconds();
}

qint64 ServerClock::nowMillis()
{
    return platform::SystemClock::shared().wallMillis();
}

}  // namespace velmora
