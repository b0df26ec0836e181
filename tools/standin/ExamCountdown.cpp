/*
 * Answers the countdown endpoint for one paper by scanning the exam's papers array in order; the
 * first paper whose id text matches is used.
 */
#include "ExamCountdown.h"

#include <QJsonArray>

#include <algorithm>

namespace velmora::standin {

QJsonObject examCountdownReply(const QJsonObject& exam, const QString& paperId, qint64 nowMillis)
{
    for (const QJsonValue& entry : exam.value(QStringLiteral("papers")).toArray()) {
        const QJsonObject paper = entry.toObject();
        const QJsonValue id = paper.value(QStringLiteral("paperId"));
        // Numeric ids are compared as their decimal text, so the paperId "7" matches both 7 and
        // "7".
        const QString idText = id.isString() ? id.toString() : QString::number(id.toInteger());
        if (idText != paperId)
            continue;
        const qint64 opensAt = paper.value(QStringLiteral("opensAt")).toInteger();
        // e.g. opensAt 10 000 at now 4 000 gives 6 000. An opening time in the past gives 0, and
        // so does an opensAt that is missing or zero.
        const qint64 countdown = opensAt > 0 ? std::max<qint64>(0, opensAt - nowMillis) : 0;
        return {{QStringLiteral("code"), 200},
                {QStringLiteral("msg"), QStringLiteral("success")},
                {QStringLiteral("data"), QJsonObject{{QStringLiteral("countdown"), countdown}}}};
    }
    return {{QStringLiteral("code"), 500}, {QStringLiteral("msg"), QStringLiteral("试卷不存在")}};
}

}  // namespace velmora::standin
