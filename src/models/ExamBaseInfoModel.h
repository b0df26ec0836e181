#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// The settings of one exam (the "exam" object of the exam description). Feature flags are the
// texts "0"/"1"; a flag the server did not send is empty and so passes neither test.
struct ExamBaseInfoModel {
    QString exam_id;            // decimal text
    QString exam_name;
    QString start_time;         // formal start, ms, decimal text
    QString end_time;           // formal end, ms, decimal text
    QString mock_start_time;    // mock start, ms, decimal text
    QString mock_end_time;      // mock end, ms, decimal text
    qint64 advanceTime = 0;     // minutes a formal paper opens early
    qint64 delayTime = 0;
    QString answerMode;         // answerMode, quitMode, enableCopy, enablePaperWatermark go to the page as they came
    QString quitMode;
    QString commitmentContent;  // HTML of the pledge
    QString enableCopy;
    QString enablePaperWatermark;
    qint64 leaveTime = 0;
    qint64 leaveLimit = 0;
    qint64 enterMaxCount = 0;
    QString enableFace;
    QString faceFailedProcess;  // "0", "1" or "2"
    QString passFace;
    QString screenshot;
    QString lockScreen;
    QString firstMonitor;
    QString aiRecognition;
    QString secondMonitor;
    QString loginForceSecond;
    QString enableHelp;
    QString enableVideoWatermark;
    QString watermarkContent;   // kept; the exam description's own watermark is the one shown

    static std::shared_ptr<ExamBaseInfoModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
