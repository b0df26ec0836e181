/*
 * Runs the launch-time version check: it waits for a timestamp, then sends a GET naming the
 * terminal, the build version and that timestamp. On a reply whose code is 200 and whose
 * data.upgrade is 1, it posts the data object as a variant map. Errors and failures are only
 * logged at info level.
 */
#include "app/VersionChecker.h"

#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

namespace velmora {

void VersionChecker::check(const QString& buildVersion)
{
    UtilTools::getTimestamp([buildVersion](const QString& t) {
        const QString url = UtilTools::formatUrl(QStringLiteral("examinee/api/common/version"),
                                                 {{QStringLiteral("terminal"), QStringLiteral("mac")},
                                                  {QStringLiteral("versionNum"), buildVersion},
                                                  {QStringLiteral("t"), t}});
        NetRequestClass::NetRequestGET(
            url, {},
            [](const QJsonValue& reply) {
                const QJsonObject object = reply.toObject();
                const QJsonObject data = object.value(QStringLiteral("data")).toObject();
                if (json::integerOr(object, QStringLiteral("code")) == 200
                    && json::integer(data.value(QStringLiteral("upgrade"))) == 1) {
                    // Observers get the whole data object rather than just the flag, so whatever
                    // else the gateway sends with it reaches them.
                    NotificationCenter::defaultCenter().post(QStringLiteral("Notification_uploadApp"),
                                                             data.toVariantMap());
                }
            },
            [](const NetError& e) { VLOG_INFO(QStringLiteral("error：%1").arg(e.message)); },
            [](const NetError& e) { VLOG_INFO(QStringLiteral("failure：%1").arg(e.message)); });
    });
}

}  // namespace velmora
