/*
 * Forwards the static UtilTools calls to the query signer, the server clock, the date helpers and
 * the toaster, and keeps no state of its own. Each call reaches the shared or current instance at
 * the moment it runs.
 */
#include "util/UtilTools.h"

#include "BuildInfo.h"
#include "network/clock/ClockDates.h"
#include "network/clock/ServerClock.h"
#include "network/signing/QuerySigner.h"
#include "runtime/DeploymentConfig.h"
#include "support/Toast.h"

#include <utility>

namespace velmora {

// --- signed query and server clock ---

QString UtilTools::formatUrl(const QString& path, const QMap<QString, QString>& args)
{
    // Signs with whichever signer is current at the time of the call.
    return QuerySigner::current().formatUrl(path, args);
}

QString UtilTools::formatShortUrl(const QString& path, const QString& t)
{
    return QuerySigner::current().formatShortUrl(path, t);
}

QString UtilTools::escapeUrl(const QString& url)
{
    return QuerySigner::escapeUrl(url);
}

QString UtilTools::md5(const QString& text)
{
    return QuerySigner::md5(text);
}

QString UtilTools::hmac(const QString&, const QString&)
{
    return {};
}

void UtilTools::getTimestamp(TimeCallback callback, QObject*)
{
    // The view argument is not used; the server clock answers through the callback.
    ServerClock::shared().getTimestamp(std::move(callback));
}

void UtilTools::getServerTime(TimeCallback callback, QObject*)
{
    ServerClock::shared().getServerTime(callback);
}

void UtilTools::getTimestampLogin(TimeCallback callback, QObject*)
{
    ServerClock::shared().getTimestampLogin(std::move(callback));
}

void UtilTools::settingInitTimeValue(qint64 serverMillis)
{
    ServerClock::shared().synchronise(serverMillis);
}

void UtilTools::updateLocalTime(TimeCallback callback)
{
    ServerClock::shared().updateLocalTime(std::move(callback));
}

bool UtilTools::checkTimeWucha()
{
    return ServerClock::shared().checkTimeWucha();
}

qint64 UtilTools::getNowTimeTimestamp()
{
    // Static on ServerClock, so no shared instance is touched.
    return ServerClock::nowMillis();
}

qint64 UtilTools::uptime()
{
    return ServerClock::uptime();
}

double UtilTools::dateOfNow()
{
    return ServerClock::shared().dateOfNow();
}

bool UtilTools::timeIsExpire()
{
    return ServerClock::shared().timeIsExpire();
}

double UtilTools::pleaseInsertStarTime(const QDateTime& start, const QDateTime& end)
{
    // Returns the seconds from start to end as ClockDates computes them.
    return ClockDates::secondsBetween(start, end);
}

QDateTime UtilTools::dateFromLongLong(qint64 millis)
{
    return ClockDates::fromMillis(millis);
}

qint64 UtilTools::longLongFromDate(const QDateTime& date)
{
    return ClockDates::toMillis(date);
}

std::optional<QDateTime> UtilTools::dateFromString(const QString& text)
{
    return ClockDates::fromText(text);
}

// --- toasts ---

void UtilTools::showOnlyText(const QString& text, QObject* view)
{
    // The toast goes through the shared toaster, and the view is passed on.
    Toaster::shared().showText(text, view);
}

void UtilTools::show(const QString& text, const QString& icon, QObject* view)
{
    Toaster::shared().showIcon(text, icon, view);
}

void UtilTools::relogin(QObject*) {}

}  // namespace velmora
