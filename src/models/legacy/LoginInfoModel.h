#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// An older login reply record. `logintoken` is a secret: never printed or logged. No flow builds it today.
struct LoginInfoModel {
    QString user_id;
    QString phone;
    QString identity_num;
    QString sms_check;
    QString logintoken;
    QString face_check;

    static std::shared_ptr<LoginInfoModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
