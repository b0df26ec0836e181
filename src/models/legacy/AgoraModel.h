#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// Older room credentials. The two tokens are secrets: never printed or logged. No flow builds it today.
struct AgoraModel {
    QString app_id;
    QString uid;
    QString invigilate_uid;
    QString rtm_token;
    QString rtc_token;
    QString rtm_channel_id;
    QString rtc_channel_id;
    QString examinerUid;

    static std::shared_ptr<AgoraModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
