#include "models/VideoSession.h"

#include "models/ModelFields.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"

#include <QVariant>

namespace velmora {

std::shared_ptr<VideoSession> VideoSession::initWithUid(quint64 uid)
{
    auto session = std::make_shared<VideoSession>();
    session->uid = uid;
    return session;
}

std::shared_ptr<VideoSession> VideoSession::localSession()
{
    const QVariant stored = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("user_id"));
    // The id may have been stored as text or as a number; read either as a 64-bit integer.
    const qint64 id = stored.typeId() == QMetaType::QString ? fields::leadingInteger(stored.toString())
                                                           : stored.toLongLong();
    return initWithUid(static_cast<quint64>(id));
}

void VideoSession::buttonAction()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Notification_zoom_click"),
                                             QVariant::fromValue(weak_from_this().lock()));
}

}  // namespace velmora
