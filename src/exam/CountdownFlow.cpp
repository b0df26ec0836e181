/*
 * Drives the countdown page. start, and each confirmation notification, call loadData, which asks
 * the gateway through requestCountdown. replyReceived then retries with a growing delay, posts an
 * alert, schedules entry, or records the countdown and starts an 800 ms ticker. Each tick
 * recomputes the time left from the server clock and, once it reaches zero, schedules entry after
 * 300 ms. enter is the only place that sets m_entered; after that every path returns early, and
 * the pending tasks and the notification observer are dropped.
 */
#include "exam/CountdownFlow.h"

#include "models/ModelFields.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace velmora {

CountdownFlow::CountdownFlow(QObject* parent) : QObject(parent) {}

// Cancelling every handle stops scheduled lambdas that capture this from running after
// destruction.
CountdownFlow::~CountdownFlow()
{
    releaseTime();
    m_retry.cancel();
    m_entry.cancel();
}

void CountdownFlow::start()
{
    if (m_started)
        return;
    m_started = true;
    loadData();
    // The token is kept so that enter can stop these reloads by resetting it.
    m_confirmations = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("djs_dianji_ok"), [this](const Notification&) { loadData(); }, this);
}

qint64 CountdownFlow::serverNow() const
{
    return m_serverNow ? m_serverNow() : ServerClock::shared().currentServerTime();
}

void CountdownFlow::loadData()
{
    if (m_entered)
        return;
    // Cancels a pending retry so that it does not send a second request on top of this one.
    m_retry.cancel();
    requestCountdown(&CountdownFlow::replyReceived, &CountdownFlow::retryLater);
}

// Both the page load and the next button ask the same question; only what follows the answer differs.
void CountdownFlow::requestCountdown(ReplyHandler onReply, FailureHandler onFailure)
{
    // The lambdas hold a QPointer and a copy of the paper id, so a reply that arrives after the
    // flow is destroyed is dropped. The handlers are member pointers called through self.
    QPointer<CountdownFlow> self(this);
    const QString paperId = m_paperId;
    UtilTools::getTimestamp(
        [self, paperId, onReply, onFailure](const QString& t) {
            if (!self)
                return;
            const QString url = UtilTools::formatUrl(QString::fromLatin1(kCountdownPath),
                                                     {{QStringLiteral("t"), t},
                                                      {QStringLiteral("paperId"), paperId},
                                                      {QStringLiteral("timeType"), QStringLiteral("1")}});
            NetRequestClass::NetRequestGET(
                url, QJsonValue(),
                [self, onReply](const QJsonValue& reply) {
                    if (self)
                        (self.data()->*onReply)(reply);
                },
                nullptr,
                [self, onFailure](const NetError&) {
                    VLOG_INFO(QStringLiteral("failure1"));
                    // nextClick passes nullptr here, so a failed next-button request is only
                    // logged, never retried.
                    if (self && onFailure)
                        (self.data()->*onFailure)();
                },
                false, QStringLiteral("正在查询.."), self.data());
        },
        this);
}

void CountdownFlow::retryLater()
{
    if (m_entered)
        return;
    // Each retry waits for m_retryDelay.next(); replyReceived resets the back-off once a usable
    // reply comes in.
    m_retry = Scheduler::shared().after(m_retryDelay.next(), this, [this] { loadData(); });
}

void CountdownFlow::postAlert(const QString& content, const QString& num)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString"), {},
                                             {{QStringLiteral("title"), QStringLiteral("提示")},
                                              {QStringLiteral("content"), content},
                                              {QStringLiteral("imageName"), QStringLiteral("tip_warn")},
                                              {QStringLiteral("num"), num}});
}

// Late arrival and too many entries end the way in the same way whichever request got the answer.
bool CountdownFlow::alertRefusal(qint64 code)
{
    // Codes 206 and 201 post their alert with num "2" and return true. Any other code returns
    // false and leaves the decision to the caller.
    switch (code) {
    case 206:
        postAlert(QStringLiteral("您已迟到无法参加考试，请联系工作人员处理后，重新登录"), QStringLiteral("2"));
        return true;
    case 201:
        postAlert(QStringLiteral("您已超过最大入场次数，请联系工作人员处理后，重新登录"), QStringLiteral("2"));
        return true;
    default:
        return false;
    }
}

void CountdownFlow::replyReceived(const QJsonValue& reply)
{
    // Once in the exam nothing counts down any more.
    if (m_entered)
        return;
    const QJsonObject object = reply.toObject();
    const qint64 code = json::integerOr(object, QStringLiteral("code"));
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    // Only a countdown that is over, or none at all, opens the exam; one that cannot be read
    // says nothing about the paper and is asked again.
    const std::optional<qint64> countdown = fields::readableInteger(data, u"countdown");
    // A 200 reply whose countdown is missing, unreadable or above kLongestCountdownMs is asked
    // again, not treated as open.
    if (code == 200 && (!countdown || *countdown > kLongestCountdownMs)) {
        VLOG_WARN(QStringLiteral("countdown: %1 is no time to wait for a paper; asking again")
                      .arg(QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))));
        retryLater();
        return;
    }
    // Every reply that gets past the check above is usable, so the retry back-off starts again
    // from its first step.
    m_retryDelay.reset();
    if (alertRefusal(code))
        return;
    if (code != 200) {
        postAlert(json::decimalTextOr(object, QStringLiteral("msg")), QStringLiteral("3"));
        return;
    }
    // A countdown of zero or less means the paper is already open.
    if (*countdown <= 0) {
        scheduleEntry();
        return;
    }
    // loopCheck1 measures the time elapsed since this server time. For a countdown of 5000 read at
    // server time 1000, a tick at 3400 finds 5000 - 2400 = 2600 left.
    m_djsTime = *countdown;
    m_zsServerTime = serverNow();
    starttimer1();
}

void CountdownFlow::scheduleEntry()
{
    m_entry = Scheduler::shared().after(kEntryDelay, this, [this] { enter(); });
}

void CountdownFlow::starttimer1()
{
    // A second call while the ticker runs keeps the existing one, so ticks never double up.
    if (m_ticker.isActive())
        return;
    m_ticker = Scheduler::shared().every(kTick, this, [this] { loopCheck1(); });
}

void CountdownFlow::releaseTime()
{
    m_ticker.cancel();
    m_ticker = {};
}

void CountdownFlow::loopCheck1()
{
    // The countdown is bounded, so this stays far from the ends of the range.
    const qint64 remaining = m_djsTime - (serverNow() - m_zsServerTime);
    if (remaining > 0) {
        Q_EMIT remainingChanged(remaining);
        return;
    }
    // The ticker is stopped before entry is scheduled, so no further tick reschedules it.
    releaseTime();
    scheduleEntry();
}

// Every way in ends here: the zero reply, the last tick and the next button's go-ahead, in any
// order and however late.
void CountdownFlow::enter()
{
    if (m_entered)
        return;
    m_entered = true;
    // Resetting the token stops "djs_dianji_ok" from reloading the countdown.
    m_confirmations.reset();
    releaseTime();
    m_retry.cancel();
    m_entry.cancel();
    Q_EMIT entered();
}

void CountdownFlow::nextClick()
{
    if (m_entered)
        return;
    requestCountdown(&CountdownFlow::nextReplyReceived, nullptr);
}

void CountdownFlow::nextReplyReceived(const QJsonValue& reply)
{
    const QJsonObject object = reply.toObject();
    const qint64 code = json::integerOr(object, QStringLiteral("code"));
    if (alertRefusal(code))
        return;
    // On the next button, code 200 enters at once without reading the countdown.
    if (code == 200) {
        enter();
        return;
    }
    // Other codes alert with num "2", where replyReceived uses "3".
    postAlert(json::decimalTextOr(object, QStringLiteral("msg")), QStringLiteral("2"));
}

}  // namespace velmora
