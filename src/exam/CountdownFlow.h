#pragma once

#include "models/ExamBasePapersModel.h"
#include "runtime/NotificationCenter.h"
#include "runtime/RetryDelay.h"
#include "runtime/Task.h"

#include <QObject>
#include <QString>

#include <functional>

class QJsonValue;

namespace velmora {

// What the countdown page does apart from its widgets: asks the gateway how long until the paper
// opens, counts that time down on the server clock and enters the exam page once when it is up.
// Gateway answers and timers never reach a flow that is gone.
class CountdownFlow : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCountdownPath = "examinee/web/examinee/exam/countdown";
    static constexpr Duration kTick{800};
    static constexpr Duration kEntryDelay{300};
    // A failed request is made again after 1 s, then 2, 4, … up to 30 s between attempts (RetryDelay).
    static constexpr qint64 kLongestCountdownMs = ExamBasePapersModel::kLongestCountdownMs;

    explicit CountdownFlow(QObject* parent = nullptr);
    ~CountdownFlow() override;

    void setPaperId(const QString& paperId) { m_paperId = paperId; }
    // The server clock in ms; the shared server clock unless a test gives another.
    void setServerNow(std::function<qint64()> now) { m_serverNow = std::move(now); }

    // Asks for the countdown, and again each time the examinee confirms a refusal
    // ("djs_dianji_ok"). Once.
    void start();
    void loadData();
    // The next button: asks the same question and enters on a go-ahead.
    void nextClick();
    // Stops the ticker; nothing when none runs.
    void releaseTime();

    bool tickerRunning() const { return m_ticker.isActive(); }
    bool hasEntered() const { return m_entered; }

Q_SIGNALS:
    // A tick found this much time left.
    void remainingChanged(qint64 millis);
    // The paper is open: the exam page takes over. Emitted once.
    void entered();

private:
    using ReplyHandler = void (CountdownFlow::*)(const QJsonValue&);
    using FailureHandler = void (CountdownFlow::*)();

    void requestCountdown(ReplyHandler onReply, FailureHandler onFailure);
    bool alertRefusal(qint64 code);
    void replyReceived(const QJsonValue& reply);
    void nextReplyReceived(const QJsonValue& reply);
    void retryLater();
    void starttimer1();
    void loopCheck1();
    void scheduleEntry();
    void enter();
    void postAlert(const QString& content, const QString& num);
    qint64 serverNow() const;

    QString m_paperId;
    std::function<qint64()> m_serverNow;
    qint64 m_djsTime = 0;
    qint64 m_zsServerTime = 0;
    TaskHandle m_ticker;
    TaskHandle m_retry;
    TaskHandle m_entry;
    RetryDelay m_retryDelay;
    bool m_started = false;
    bool m_entered = false;
    ObserverToken m_confirmations;
};

}  // namespace velmora
