/*
 * Declares the older exam-settings record, a plain struct whose fields mirror the reply keys and
 * are filled only by initWithDict. modelWithDict builds a fresh shared record and fills it in one
 * step.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// An older exam-settings record. No flow builds it today.
struct ExamInfoModel {
    // Filled from the reply key id, not from a key named exam_id.
    QString exam_id;
    QString exam_name;
    QString start_time;
    QString end_time;
    QString mock_start_time;
    QString mock_end_time;
    QString describes;
    // The integer settings start at 0 until initWithDict assigns them.
    qint64 examDuration = 0;
    qint64 advanceTime = 0;
    qint64 delayTime = 0;
    qint64 authentication = 0;
    qint64 authenticationLimit = 0;
    qint64 mockEnable = 0;
    qint64 mockDuration = 0;
    qint64 invigilator = 0;
    qint64 view2ndEnable = 0;
    QString commitment;
    qint64 loginOpt = 0;
    QString loginVideo;
    QString loginPic;
    QString loginDescribe;
    QString attention;
    QString validateInfo;
    QString uploadDeadline;
    qint64 maxTimes = 0;
    qint64 multipleTimes = 0;

    // Always returns a new record; there is no failure result.
    static std::shared_ptr<ExamInfoModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
