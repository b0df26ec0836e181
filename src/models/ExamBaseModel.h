#pragma once

#include "models/ExamBaseInfoModel.h"
#include "models/ExamBasePapersModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace velmora {

// The exam description of one login. It is handed from window to window, and the papers are
// shared so that the entry page's `enabled`/`countdown` reach every holder.
struct ExamBaseModel {
    QString commitment;        // flag: "1" skips the pledge for a formal paper
    QString skip2View;
    QString faceType;          // "base64": the face photo goes inline
    QString watermarkContent;  // the watermark of the exam page and of the stream
    QString allowLate;
    QString loginForceSecond;
    std::shared_ptr<ExamBaseInfoModel> examInfoModel;  // null when the reply had no "exam" object
    QList<std::shared_ptr<ExamBasePapersModel>> papersModel;  // in the order of the reply

    static std::shared_ptr<ExamBaseModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
