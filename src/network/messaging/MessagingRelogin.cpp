/*
 * Runs the login renewal as a chain of asynchronous steps. attempt fetches a server timestamp,
 * checkCountdown asks the gateway for the paper's countdown, a second timestamp signs the
 * credentials request, and fetchCredentials posts initRTMNoti with the new data. Every callback
 * holds a QPointer to this object and stops if it was destroyed. Transport failures loop back to
 * attempt through retryLater, while refusals end the chain in acceptReply; m_retry and
 * m_retryDelay carry the state from one round to the next.
 */
#include "network/messaging/MessagingRelogin.h"

#include "models/ExamBasePapersModel.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "network/clock/ServerClock.h"
#include "network/signing/QuerySigner.h"
#include "support/Toast.h"

#include <QPointer>

namespace velmora {

void MessagingRelogin::start(std::shared_ptr<ExamBasePapersModel> paper)
{
    // Cancelling and resetting first means a new start begins from the shortest delay, and no
    // older scheduled attempt runs beside this one.
    m_paper = std::move(paper);
    m_retry.cancel();
    m_retryDelay.reset();
    attempt();
}

void MessagingRelogin::attempt()
{
    VLOG_INFO(QStringLiteral("messaging login: renewing"));
    QPointer<MessagingRelogin> self(this);
    ServerClock::shared().getTimestamp([self](const QString& t) {
        if (self)
            self->checkCountdown(t);
    });
}

void MessagingRelogin::checkCountdown(const QString& t)
{
    // Without a paper, the countdown is requested with an empty paperId.
    const QString paperId = m_paper ? m_paper->paperId : QString();
    const QString url = QuerySigner::current().formatUrl(QStringLiteral("examinee/web/examinee/exam/countdown"),
                                             {{QStringLiteral("t"), t},
                                              {QStringLiteral("paperId"), paperId},
                                              {QStringLiteral("timeType"), QStringLiteral("0")}});
    QPointer<MessagingRelogin> self(this);
    auto failed = [self](const NetError&) {
        if (self)
            self->retryLater();
    };
    // The same handler is passed for both error callbacks, but NetRequestGET only ever calls the
    // last one. A 10408 reply reaches neither callback, so the chain then stops with no retry
    // scheduled.
    NetRequestClass::NetRequestGET(
        url, {},
        [self](const QJsonValue& reply) {
            if (!self || !self->acceptReply(reply.toObject()))
                return;
            // The credentials request gets its own timestamp, fetched only after the countdown
            // reply was accepted.
            ServerClock::shared().getTimestamp([self](const QString& t2) {
                if (self)
                    self->fetchCredentials(t2);
            });
        },
        failed, failed);
}

void MessagingRelogin::fetchCredentials(const QString& t)
{
    const QString url = QuerySigner::current().formatUrl(QStringLiteral("examinee/api/websocket/auth"), {{QStringLiteral("t"), t}});
    QPointer<MessagingRelogin> self(this);
    auto failed = [self](const NetError&) {
        if (self)
            self->retryLater();
    };
    NetRequestClass::NetRequestGET(
        url, {},
        [self](const QJsonValue& reply) {
            if (!self || !self->acceptReply(reply.toObject(), true))
                return;
            const QJsonObject data = reply.toObject().value(QStringLiteral("data")).toObject();
            const auto paper = self->m_paper;
            // The retry state is cleared before the post; the paper copied above goes out with the
            // credentials map.
            self->finish();
            NotificationCenter::defaultCenter().post(QStringLiteral("initRTMNoti"), QVariant::fromValue(paper),
                                                     data.toVariantMap());
        },
        failed, failed);
}

bool MessagingRelogin::acceptReply(const QJsonObject& reply, bool needsData)
{
    // Example: {"code":200} passes the countdown check but fails the credentials check, which
    // needs data. {"code":500,"msg":"x"} logs code 500, toasts "x" and ends the renewal.
    const bool success = json::integerOr(reply, QStringLiteral("code")) == 200;
    if (success && (!needsData || reply.value(QStringLiteral("data")).isObject()))
        return true;
    const QString message = json::text(reply.value(QStringLiteral("msg"))).value_or(QString());
    // A success without a data object carries no credentials: it fails like a refusal.
    if (success)
        VLOG_WARN(QStringLiteral("messaging login: code 200 without a data object; taken as a refusal"));
    else
        VLOG_INFO(QStringLiteral("messaging login: renewal refused (code %1)")
                      .arg(json::decimalTextOr(reply, QStringLiteral("code"), QStringLiteral("none"))));
    // An absent or non-text msg toasts the empty text.
    Toaster::shared().showText(message, nullptr);
    finish();
    return false;
}

void MessagingRelogin::retryLater()
{
    // The renewal is retried without end, but never in a tight loop against a failing network.
    const Duration delay = m_retryDelay.next();
    VLOG_INFO(QStringLiteral("messaging login: renewal failed, retry in %1 s").arg(delay.count() / 1000.0));
    // Cancelling first keeps at most one retry waiting.
    m_retry.cancel();
    m_retry = Scheduler::shared().after(delay, this, [this] { attempt(); });
}

void MessagingRelogin::finish()
{
    m_retry.cancel();
    m_retryDelay.reset();
}

}  // namespace velmora
