#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// An older examinee record. No flow builds it today.
struct ExamineeModel {
    QString user_id;
    QString name;
    QString idcard;
    QString recruit_emp;
    QString position;
    QString mobilephone;
    QString photo;
    QString Admission_number;
    qint64 currentStatusCode = 0;
    qint64 limitTimes = 0;  // not sent by the server

    static std::shared_ptr<ExamineeModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
