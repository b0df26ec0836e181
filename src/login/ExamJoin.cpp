/*
 * Runs one join as a chain of steps. attempt checks the paper, then each step fetches a fresh
 * timestamp before its request: the countdown check, the messaging login, the storage credentials,
 * and finally handOver. Each callback captures a QPointer and the join id and runs only while
 * isCurrent holds. finish clears m_busy, which drops every callback still outstanding. A transport
 * failure at any step calls retryLater, which reruns attempt from the start after kRetryDelay
 * under the same join id.
 */
#include "login/ExamJoin.h"

#include "models/CosModel.h"
#include "models/ExamBasePapersModel.h"
#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

namespace velmora {

namespace {

constexpr qint64 kSuccess = 200;
const QString kCountdownPath = QStringLiteral("examinee/web/examinee/exam/countdown");
const QString kMessagingPath = QStringLiteral("examinee/api/websocket/auth");
const QString kStoragePath = QStringLiteral("examinee/api/cos/auth");

bool succeeded(const QJsonObject& reply)
{
    return json::integerOr(reply, QStringLiteral("code")) == kSuccess;
}

}  // namespace

ExamJoin::ExamJoin(QObject* view, QObject* parent) : QObject(parent), m_view(view) {}

ExamJoin::~ExamJoin()
{
    // Cancels a pending retry so its scheduled callback never runs once this object is gone.
    m_retry.cancel();
}

bool ExamJoin::start(std::shared_ptr<ExamBasePapersModel> paper)
{
    if (m_busy) {
        VLOG_INFO(QStringLiteral("join: already under way; press ignored"));
        return false;
    }
    if (!paper) {
        // The button gets its paper with the countdown reply; until then there is nothing to join.
        VLOG_INFO(QStringLiteral("join: no paper placed yet; press ignored"));
        return false;
    }
    m_paper = std::move(paper);
    m_busy = true;
    // A new id makes callbacks from an earlier join fail isCurrent even though m_busy is true
    // again.
    ++m_joinId;
    attempt();
    return true;
}

void ExamJoin::attempt()
{
    const ExamBasePapersModel& paper = *m_paper;
    // The closed and submitted checks come before any request, so such a paper never reaches the
    // gateway.
    const bool closed = paper.enabled == QStringLiteral("0");
    if (paper.isSub != 0 || closed) {
        // Finishing first clears m_busy, so a later press can start again after the alert.
        finish();
        NotificationCenter::defaultCenter().post(
            QStringLiteral("appdelegate_alertString"), {},
            {{QStringLiteral("title"), QStringLiteral("提示")},
             {QStringLiteral("content"), closed ? QStringLiteral("考试已结束") : QStringLiteral("您已交卷")},
             {QStringLiteral("imageName"), QStringLiteral("tip_warn")},
             {QStringLiteral("num"), QStringLiteral("1")}});
        // Only a paper of type "0" also posts the refresh-token stop.
        if (paper.type == QStringLiteral("0"))
            NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_refreshToken_stop"));
        return;
    }
    afterTimestamp([this](const QString& t) { checkCountdown(t); });
}

void ExamJoin::checkCountdown(const QString& t)
{
    const QString url = UtilTools::formatUrl(kCountdownPath, {{QStringLiteral("t"), t},
                                                              {QStringLiteral("paperId"), m_paper->paperId},
                                                              {QStringLiteral("timeType"), QStringLiteral("0")}});
    // The countdown reply's data is not used. DataNeed::None lets a 200 reply without a data
    // object go on, and transport failures of this step are logged.
    request(
        url, [this](const QJsonObject&) { afterTimestamp([this](const QString& t2) { fetchMessagingLogin(t2); }); },
        FailureLog::Logged, DataNeed::None);
}

void ExamJoin::fetchMessagingLogin(const QString& t)
{
    request(UtilTools::formatUrl(kMessagingPath, {{QStringLiteral("t"), t}}), [this](const QJsonObject& login) {
        // The login object is captured by value so it survives until the storage reply arrives.
        afterTimestamp([this, login](const QString& t3) { fetchStorage(t3, login); });
    });
}

void ExamJoin::fetchStorage(const QString& t, const QJsonObject& messagingLogin)
{
    request(UtilTools::formatUrl(kStoragePath, {{QStringLiteral("t"), t}}),
            [this, messagingLogin](const QJsonObject& storage) { handOver(messagingLogin, storage); });
}

// Every step waits for a fresh timestamp; callbacks that outlive their join are dropped.
void ExamJoin::afterTimestamp(std::function<void(const QString&)> next)
{
    const QPointer<ExamJoin> self(this);
    // The id is taken now and compared when the timestamp arrives, so a callback from a join that
    // has ended or been replaced does nothing.
    const quint64 id = m_joinId;
    UtilTools::getTimestamp(
        [self, id, next = std::move(next)](const QString& t) {
            // `self` is tested before `isCurrent` because the object may already be deleted.
            if (self && self->isCurrent(id))
                next(t);
        },
        m_view.data());
}

// Every step answers the same way: 200 goes on with the reply's data, another code ends the join
// with its message, a transport failure retries the whole join. A reply the gateway keeps to itself
// ends the join quietly, so the next press joins again.
void ExamJoin::request(const QString& url, std::function<void(const QJsonObject&)> onData, FailureLog log,
                       DataNeed need)
{
    const QPointer<ExamJoin> self(this);
    const quint64 id = m_joinId;
    // Every transport failure retries the whole join rather than this one step.
    auto failed = [self, id, log](const NetError&) {
        if (!self || !self->isCurrent(id))
            return;
        if (log == FailureLog::Logged)
            VLOG_INFO(QStringLiteral("failure1"));
        self->retryLater();
    };
    auto replied = [self, id, need, onData = std::move(onData)](const QJsonValue& value) {
        if (!self || !self->isCurrent(id))
            return;
        const QJsonObject reply = value.toObject();
        const QJsonValue data = reply.value(QStringLiteral("data"));
        // A success without the credentials the step hands over is refused like any other code.
        if (!succeeded(reply) || (need == DataNeed::Object && !data.isObject())) {
            self->refuse(reply);
            return;
        }
        // With DataNeed::None, data that is not an object reaches onData as an empty object.
        onData(data.toObject());
    };
    auto dropped = [self, id] {
        if (!self || !self->isCurrent(id))
            return;
        VLOG_INFO(QStringLiteral("join: the gateway kept the reply; the join ends"));
        self->finish();
    };
    NetRequestClass::NetRequestGET(url, {std::move(replied), std::move(failed), std::move(dropped)}, m_view.data());
}

void ExamJoin::handOver(const QJsonObject& messagingLogin, const QJsonObject& storage)
{
    // The shared pointer is copied so the paper stays the same, even if a notification handler or
    // m_onJoined starts another join and replaces m_paper.
    const std::shared_ptr<ExamBasePapersModel> paper = m_paper;
    // Finishing before the posts lets their handlers see isBusy() false and start a new join.
    finish();
    VLOG_INFO(QStringLiteral("join: paper %1 joined").arg(paper->paperId));
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.post(QStringLiteral("initRTMNoti"), QVariant::fromValue(paper), messagingLogin.toVariantMap());
    centre.post(QStringLiteral("initCOS"), QVariant::fromValue(CosModel::modelWithDict(storage)));
    if (m_onJoined)
        m_onJoined(paper);
}

void ExamJoin::refuse(const QJsonObject& reply)
{
    finish();
    // A reply without a readable "msg" shows an empty text.
    UtilTools::showOnlyText(json::text(reply.value(QStringLiteral("msg"))).value_or(QString()), m_view.data());
}

void ExamJoin::retryLater()
{
    // Cancels any earlier retry, so at most one is ever pending.
    m_retry.cancel();
    const quint64 id = m_joinId;
    m_retry = Scheduler::shared().after(kRetryDelay, this, [this, id] {
        // The id check drops a retry whose join has ended or been replaced in the meantime.
        if (isCurrent(id))
            attempt();
    });
}

void ExamJoin::finish()
{
    // With m_busy false, isCurrent fails for every outstanding callback of this join.
    m_busy = false;
    m_retry.cancel();
}

}  // namespace velmora
