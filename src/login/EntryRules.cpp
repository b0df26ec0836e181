/*
 * Holds pure functions that turn a paper model and the paper count into the entry page's choices:
 * which button serves the paper, whether it waits, counts down or opens, and which texts it shows.
 * place combines slotFor with the paper's closed, submitted and countdown state. The
 * remaining-time helpers and countdownText turn each tick into text, and windowText and
 * earlyEntryText build the time window line.
 */
#include "login/EntryRules.h"

#include "models/ExamBasePapersModel.h"
#include "util/UtilTools.h"

#include <QDateTime>

namespace velmora::entry {

namespace {

// 24 × 60 × 60 × 1000 milliseconds.
constexpr qint64 kOneDayMillis = 86'400'000;
const QString kFormal = QStringLiteral("0");

bool isClosed(const ExamBasePapersModel& paper)
{
    return paper.enabled == QStringLiteral("0");
}

}  // namespace

// Two papers with one of type "1": that paper goes to Mock. One paper of type "1": it goes to
// Formal.
Slot slotFor(int paperCount, const ExamBasePapersModel& paper)
{
    if (paperCount == 2 && paper.type != kFormal)
        return Slot::Mock;
    return Slot::Formal;
}

Placement place(int paperCount, const ExamBasePapersModel& paper)
{
    Placement placement;
    placement.slot = slotFor(paperCount, paper);
    // The ended check runs first, so a closed paper with a positive countdown is still ended. A
    // submitted paper ends only once its countdown is zero or less.
    if (isClosed(paper) || (paper.countdown <= 0 && paper.isSub != 0)) {
        placement.look = Look::Waiting;
        placement.marker = Placement::Marker::Hidden;
        placement.title = endedTitle(paper);
        return placement;
    }
    if (paper.countdown > 0) {
        placement.look = Look::Waiting;
        placement.startTicker = true;
        return placement;
    }
    placement.look = Look::Open;
    placement.marker = Placement::Marker::Shown;
    return placement;
}

QString endedTitle(const ExamBasePapersModel& paper)
{
    return paper.type == kFormal ? QStringLiteral("考试已结束") : QStringLiteral("模拟考试已结束");
}

QString openTitle(int paperCount, const ExamBasePapersModel& paper)
{
    if (paperCount == 1 && paper.type != kFormal)
        return QStringLiteral("进入模拟考试");
    return QStringLiteral("进入考试");
}

// With countdown 3,600,000, elapsed 600,000 and 10 advance minutes, the result is 3,600,000 −
// 600,000 − 600,000 = 2,400,000 ms, which is 40 minutes.
qint64 formalRemaining(qint64 countdown, qint64 elapsed, qint64 advanceMinutes)
{
    return countdown - elapsed - advanceMinutes * 60'000;
}

qint64 mockRemaining(qint64 countdown, qint64 elapsed)
{
    return countdown - elapsed;
}

QString countdownText(qint64 remaining)
{
    const QString hms = QStringLiteral("%1时%2分%3秒")
                            .arg(UtilTools::getHourByChazhi(remaining), UtilTools::getMinuteByChazhi(remaining),
                                 UtilTools::getSecondByChazhi(remaining));
    // Example: 90,000,000 ms is at least 86,400,000, so the day count is put in front of the
    // hours.
    if (remaining >= kOneDayMillis)
        return UtilTools::getDayByChazhi(remaining) + QStringLiteral("天") + hms;
    return hms;
}

QString windowText(const QString& start, const QString& end)
{
    const auto format = [](const QString& millis) {
        return QDateTime::fromMSecsSinceEpoch(millis.toLongLong()).toString(QStringLiteral("yyyy年MM月dd日 HH:mm"));
    };
    return QStringLiteral("%1 - %2").arg(format(start), format(end));
}

QString earlyEntryText(qint64 advanceMinutes)
{
    // Zero or negative minutes also give an empty note.
    if (advanceMinutes < 1)
        return {};
    return QStringLiteral("（提前%1分钟进入）").arg(advanceMinutes);
}

}  // namespace velmora::entry
