#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// The messaging login. One instance is shared by the channel client and the dispatcher, so the
// raise-hand reply's new `teamGroup` reaches both. `wsToken` is a secret: never printed or logged.
struct RTMModel {
    QString examGroup;
    QString user_name;
    QString wsToken;
    qint64 expire = 0;
    QString firstId;    // own messaging id
    QString secondId;   // the second-camera phone's messaging id
    QString teamGroup;

    static std::shared_ptr<RTMModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
