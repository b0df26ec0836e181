#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// The environment monitor's counter for one monitored item; it lives for the monitor's run.
struct CheckCountModel {
    qint64 uid = 0;     // set by the monitor
    QString name;
    qint64 count = 0;
    QString isPop = QStringLiteral("0");

    static std::shared_ptr<CheckCountModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
