#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace velmora::standin {

class Recorder;

// What the gateway answers a capture report, and the log line's note.
struct ScreenshotReportAnswer {
    QJsonObject reply;
    QString note;
};

// A capture report (examinee/web/examinee/save/screenshots): {"roomId"?, "data": [{"type", "status",
// "url", "timeStamp"}, ...]}. Every entry is recorded in screenshots.jsonl as {type, status, key,
// time, roomId}; the note names each. A body of another shape is refused with code 400.
ScreenshotReportAnswer recordScreenshotReport(const QByteArray& body, const Recorder& recorder);

}  // namespace velmora::standin
