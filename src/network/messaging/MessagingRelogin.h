#pragma once

#include "runtime/RetryDelay.h"
#include "runtime/Task.h"

#include <QJsonObject>
#include <QObject>

#include <memory>

namespace velmora {

struct ExamBasePapersModel;

// Renews the messaging login after the channel refused its token: checks the paper's countdown,
// fetches new channel credentials and posts "initRTMNoti" with them. A transport failure starts the
// renewal again after a delay that doubles from 1 s up to 30 s; a reply other than 200, or a
// credentials reply without a data object, shows its message and ends the renewal. At most one
// retry waits at a time.
class MessagingRelogin final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts a renewal at once for the paper, replacing any retry that is waiting.
    void start(std::shared_ptr<ExamBasePapersModel> paper);
    bool retryPending() const { return m_retry.isActive(); }
    // The delay before the next retry.
    Duration nextRetryDelay() const { return m_retryDelay.peek(); }

private:
    void attempt();
    void checkCountdown(const QString& t);
    void fetchCredentials(const QString& t);
    void retryLater();
    void finish();
    // Reads the reply code; on anything but 200, or without a data object when the data is needed,
    // toasts its message and ends the renewal.
    bool acceptReply(const QJsonObject& reply, bool needsData = false);

    std::shared_ptr<ExamBasePapersModel> m_paper;
    RetryDelay m_retryDelay;
    TaskHandle m_retry;
};

}  // namespace velmora
