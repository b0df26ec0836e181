#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

struct ExamBasePapersModel;

// The exam entry page's decisions, apart from its widgets: where a paper goes, how its button looks
// once its countdown reply is in, and what each tick of a countdown shows.
namespace entry {

enum class Slot { Formal, Mock };
enum class Look { Waiting, Open };

// The formal button serves a formal paper, or the only paper whatever its type; the mock button
// serves the other paper of a pair.
Slot slotFor(int paperCount, const ExamBasePapersModel& paper);

struct Placement {
    Slot slot = Slot::Formal;
    Look look = Look::Waiting;
    bool startTicker = false;
    // Shown as open (the green marker) or ended; a counting paper leaves the marker as it is.
    enum class Marker { Unchanged, Shown, Hidden } marker = Marker::Unchanged;
    // Empty: the title stays as it is.
    QString title;
};

// A paper whose countdown reply came in. A closed paper ("enabled" "0") is ended like a submitted
// one: it can never be joined, so it never shows as open or counts down.
Placement place(int paperCount, const ExamBasePapersModel& paper);

// The end text of a paper.
QString endedTitle(const ExamBasePapersModel& paper);
// The open title of the formal button.
QString openTitle(int paperCount, const ExamBasePapersModel& paper);

// Milliseconds left on the formal button: the formal paper opens the early-entry minutes before
// its start.
qint64 formalRemaining(qint64 countdown, qint64 elapsed, qint64 advanceMinutes);
// The mock button has no early entry.
qint64 mockRemaining(qint64 countdown, qint64 elapsed);

// "DD天HH时MM分SS秒" from one whole day on, else "HH时MM分SS秒".
QString countdownText(qint64 remaining);

// "yyyy年MM月dd日 HH:mm - yyyy年MM月dd日 HH:mm" of two times in ms since 1970 (decimal texts), local
// time; a text that is no number reads as 0.
QString windowText(const QString& start, const QString& end);
// The early-entry note appended to the window texts; empty for fewer than one minute.
QString earlyEntryText(qint64 advanceMinutes);

}  // namespace entry
}  // namespace velmora
