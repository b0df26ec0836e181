#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

// One forbidden program of the environment check.
struct ProcessModel {
    QString name;              // the process name to look for
    QStringList programNames;  // "programName" split at every ";", empty parts kept

    static std::shared_ptr<ProcessModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
