#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// One paper of the exam. `enabled` and `countdown` are not sent with the paper: the exam entry
// page fills them from its countdown reply.
struct ExamBasePapersModel {
    // No exam waits a year for its paper: a longer countdown is a broken reply, not a time to show.
    static constexpr qint64 kLongestCountdownMs = 366LL * 86400000;

    QString paperId;    // decimal text
    QString title;
    QString type;       // decimal text: "0" formal, "1" mock
    QString desc;
    QString notice;     // HTML
    qint64 isSub = 0;   // non-zero: already submitted
    QString enabled;    // "0" while the paper is closed
    qint64 countdown = 0;  // ms until the paper opens

    static std::shared_ptr<ExamBasePapersModel> modelWithDict(const QJsonObject& dict);
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
