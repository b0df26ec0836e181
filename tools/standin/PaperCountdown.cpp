/*
 * Finds one paper by id in the exam data and builds its wait answer from the exam's start and end
 * times. It picks the mock or the formal pair by the paper's type.
 */
#include "PaperCountdown.h"

#include <QJsonArray>
#include <QJsonValue>

namespace velmora::standin {

namespace {

// Times in the scenario are numbers (after their placeholders were resolved) or decimal texts.
qint64 millis(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toLongLong();
    return static_cast<qint64>(value.toDouble());
}

QString idText(const QJsonValue& value)
{
    // Numeric ids are compared as integer text, so a paperId of 42 matches the request "42".
    return value.isString() ? value.toString() : QString::number(static_cast<qint64>(value.toDouble()));
}

}  // namespace

PaperCountdown PaperCountdown::of(const QJsonObject& examData, const QString& paperId, qint64 nowMillis)
{
    PaperCountdown result;
    const QJsonObject settings = examData.value(QStringLiteral("exam")).toObject();
    for (const QJsonValue& item : examData.value(QStringLiteral("papers")).toArray()) {
        const QJsonObject paper = item.toObject();
        if (idText(paper.value(QStringLiteral("paperId"))) != paperId)
            continue;
        const bool mock = idText(paper.value(QStringLiteral("type"))) == QStringLiteral("1");
        const qint64 start = millis(settings.value(mock ? QStringLiteral("simStartTime") : QStringLiteral("startTime")));
        const qint64 end = millis(settings.value(mock ? QStringLiteral("simEndTime") : QStringLiteral("endTime")));
        result.found = true;
        // Example: now 1000, start 61000, end 121000 gives enable "1" and countdown 60000. Past
        // start the countdown stays 0, and from end on enable is "0".
        result.data = QJsonObject{{QStringLiteral("enable"), nowMillis < end ? QStringLiteral("1") : QStringLiteral("0")},
                                  {QStringLiteral("countdown"), qMax<qint64>(0, start - nowMillis)}};
        return result;
    }
    return result;
}

}  // namespace velmora::standin
