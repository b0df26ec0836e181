/*
 * Checks a capture report body and, when every entry is usable, appends one record per entry to
 * screenshots.jsonl through the Recorder, then builds a success reply whose note lists each entry.
 * A body of another shape gets a 400 reply instead. All entries are validated before the first
 * write, so a report is recorded whole or not at all.
 */
#include "ScreenshotReports.h"

#include "Recorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace velmora::standin {

namespace {

ScreenshotReportAnswer refused(const QString& why)
{
    // The client sees only the fixed code and message; `why` reaches the log note alone.
    return {QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("msg"), QStringLiteral("请求参数错误")}}, why};
}

QString text(const QJsonValue& value)
{
    // Numbers become integer text and strings pass through, so a timeStamp sent as 1700000000000
    // or as "1700000000000" is recorded the same way; any other type gives an empty string.
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

}  // namespace

ScreenshotReportAnswer recordScreenshotReport(const QByteArray& body, const Recorder& recorder)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonArray entries = doc.object().value(QStringLiteral("data")).toArray();
    // An unparsable body gives an empty object, so it is refused here as having no entries.
    if (!doc.isObject() || entries.isEmpty())
        return refused(QStringLiteral("capture report without entries"));
    for (const QJsonValue& entry : entries) {
        // An entry is refused when it is not an object or its "url" is missing or empty; one bad
        // entry refuses the whole report.
        if (!entry.isObject() || entry.toObject().value(QStringLiteral("url")).toString().isEmpty())
            return refused(QStringLiteral("capture report entry without an object key"));
    }
    const QJsonValue roomId = doc.object().value(QStringLiteral("roomId"));
    QStringList notes;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonObject record{{QStringLiteral("type"), text(entry.value(QStringLiteral("type")))},
                                 {QStringLiteral("status"), text(entry.value(QStringLiteral("status")))},
                                 {QStringLiteral("key"), entry.value(QStringLiteral("url")).toString()},
                                 {QStringLiteral("time"), text(entry.value(QStringLiteral("timeStamp")))},
                                 {QStringLiteral("roomId"), roomId.isUndefined() ? QJsonValue() : roomId}};
        recorder.append(QStringLiteral("screenshots.jsonl"), record);
        notes << QStringLiteral("capture type %1 status %2 key %3 time %4")
                     .arg(record.value("type").toString(), record.value("status").toString(),
                          record.value("key").toString(), record.value("time").toString());
    }
    return {QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("msg"), QStringLiteral("success")},
                        {QStringLiteral("data"), QJsonObject()}},
            notes.join(QStringLiteral("; "))};
}

}  // namespace velmora::standin
