/*
 * Runs the session refresh: start() arms a repeating scheduler task bound to this object, and each
 * tick fetches a timestamp and sends the refresh GET. The reply's content is dropped, while errors
 * and failures go to the console.
 */
#include "app/TokenRefresher.h"

#include "network/gateway/NetRequestClass.h"
#include "runtime/Console.h"
#include "runtime/Scheduler.h"
#include "util/UtilTools.h"

namespace velmora {

void TokenRefresher::start()
{
    m_enabled = true;
    m_timer.cancel();
    m_timer = Scheduler::shared().every(kInterval, this, [this] { tick(); });
}

void TokenRefresher::tick()
{
    // stop() leaves the timer armed, so each tick returns here until start() sets the flag again.
    if (!m_enabled)
        return;
    UtilTools::getTimestamp([](const QString& t) {
        const QString url = UtilTools::formatUrl(QStringLiteral("examinee/api/auth/refresh"),
                                                 {{QStringLiteral("t"), t}, {QStringLiteral("clienttype"), QStringLiteral("mac")}});
        NetRequestClass::NetRequestGET(
            url, {}, [](const QJsonValue&) {},
            [](const NetError& e) { Console::line(QStringLiteral("error：%1").arg(e.message)); },
            [](const NetError& e) { Console::line(QStringLiteral("failure：%1").arg(e.message)); });
    });
}

}  // namespace velmora
