#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// An older exam-room record. No flow builds it today.
struct ExamRoomModel {
    QString exam_room_id;
    QString examRoomCode;

    static std::shared_ptr<ExamRoomModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
