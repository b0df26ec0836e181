#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::standin {

// The wait countdown of one paper of the scenario's exam: how long until the paper opens (formal
// papers at the exam's start, mock papers at the mock start) and whether it is still open (closed
// after its end). A paper the exam does not list gets nothing.
struct PaperCountdown {
    bool found = false;
    QJsonObject data;  // {"enable": "1"/"0", "countdown": ms}

    static PaperCountdown of(const QJsonObject& examData, const QString& paperId, qint64 nowMillis);
};

}  // namespace velmora::standin
