#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// An older exam record. No flow builds it today.
struct ExamModel {
    QString exam_id;
    QString exam_name;
    QString start_time;
    QString end_time;
    QString mock_start_time;
    QString mock_end_time;
    qint64 advanceTime = 0;
    qint64 delayTime = 0;
    QString mockEnable;
    QString faceIdentifyTip;
    QString serviceUrl;
    QString constumerPhone;

    static std::shared_ptr<ExamModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
