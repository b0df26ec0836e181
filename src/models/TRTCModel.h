#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// Credentials of the audio/video room. `trtc_sign` is a secret: it is never printed or logged.
struct TRTCModel {
    QString trtc_sign;
    qint64 trtc_sdkappid = 0;
    QString user_id;
    QString channelId;   // the room id used to enter the room
    QString secondId;    // the second-camera phone's user id
    QString roomId;      // kept in the user defaults for screenshot reports
    QString watermark;
    qint64 expire = 0;

    static std::shared_ptr<TRTCModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
