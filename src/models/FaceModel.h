#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// The result of one face check.
struct FaceModel {
    QString faceFailedProcess;
    qint64 count = 0;
    qint64 status = 0;  // 0 pass, 2 final failure, anything else: try again

    static std::shared_ptr<FaceModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
