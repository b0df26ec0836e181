/*
 * Reads an older exam-room reply, taking the id as decimal text and the room code as plain text.
 */
#include "models/legacy/ExamRoomModel.h"

#include "models/ModelFields.h"

namespace velmora {

std::shared_ptr<ExamRoomModel> ExamRoomModel::modelWithDict(const QJsonObject& dict)
{
    auto model = std::make_shared<ExamRoomModel>();
    model->initWithDict(dict);
    return model;
}

void ExamRoomModel::initWithDict(const QJsonObject& dict)
{
    // The reply key id fills exam_room_id.
    exam_room_id = fields::decimalText(dict, u"id");
    examRoomCode = fields::text(dict, u"examRoomCode");
}

}  // namespace velmora
