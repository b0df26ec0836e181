#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::standin {

// The reply to examinee/web/examinee/exam/countdown: milliseconds until the paper opens, from the
// paper's "opensAt" (ms since 1970; a paper without it is open), never negative. An unknown paper
// gets {"code":500,"msg":"试卷不存在"}.
QJsonObject examCountdownReply(const QJsonObject& exam, const QString& paperId, qint64 nowMillis);

}  // namespace velmora::standin
