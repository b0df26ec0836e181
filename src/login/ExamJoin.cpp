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
    ++m_joinId;
    attempt();
    return true;
}

void ExamJoin::attempt()
{
    const ExamBasePapersModel& paper = *m_paper;
    const bool closed = paper.enabled == QStringLiteral("0");
    if (paper.isSub != 0 || closed) {
        finish();
        NotificationCenter::defaultCenter().post(
            QStringLiteral("appdelegate_alertString"), {},
            {{QStringLiteral("title"), QStringLiteral("提示")},
             {QStringLiteral("content"), closed ? QStringLiteral("考试已结束") : QStringLiteral("您已交卷")},
             {QStringLiteral("imageName"), QStringLiteral("tip_warn")},
             {QStringLiteral("num"), QStringLiteral("1")}});
        if (paper.type == QStringLiteral("0"))
            NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_refreshToken_stop"));
        return;
    }
    const QPointer<ExamJoin> self(this);
    const quint64 id = m_joinId;
    UtilTools::getTimestamp(
        [self, id](const QString& t) {
            if (self && self->isCurrent(id))
                self->checkCountdown(t);
        },
        m_view.data());
}

void ExamJoin::checkCountdown(const QString& t)
{
    const QString url = UtilTools::formatUrl(kCountdownPath, {{QStringLiteral("t"), t},
                                                              {QStringLiteral("paperId"), m_paper->paperId},
                                                              {QStringLiteral("timeType"), QStringLiteral("0")}});
    const QPointer<ExamJoin> self(this);
    const quint64 id = m_joinId;
    auto failed = [self, id](const NetError&) {
        if (!self || !self->isCurrent(id))
            return;
        VLOG_INFO(QStringLiteral("failure1"));
        self->retryLater();
    };
    NetRequestClass::NetRequestGET(
        url, {},
        [self, id](const QJsonValue& value) {
            if (!self || !self->isCurrent(id))
                return;
            const QJsonObject reply = value.toObject();
            if (!succeeded(reply)) {
                self->refuse(reply);
                return;
            }
            UtilTools::getTimestamp(
                [self, id](const QString& t2) {
                    if (self && self->isCurrent(id))
                        self->fetchMessagingLogin(t2);
                },
                self->m_view.data());
        },
        failed, failed);
}

void ExamJoin::fetchMessagingLogin(const QString& t)
{
    const QString url = UtilTools::formatUrl(kMessagingPath, {{QStringLiteral("t"), t}});
    const QPointer<ExamJoin> self(this);
    const quint64 id = m_joinId;
    auto failed = [self, id](const NetError&) {
        if (self && self->isCurrent(id))
            self->retryLater();
    };
    NetRequestClass::NetRequestGET(
        url, {},
        [self, id](const QJsonValue& value) {
            if (!self || !self->isCurrent(id))
                return;
            const QJsonObject reply = value.toObject();
            if (!succeeded(reply)) {
                self->refuse(reply);
                return;
            }
            const QJsonObject login = reply.value(QStringLiteral("data")).toObject();
            UtilTools::getTimestamp(
                [self, id, login](const QString& t3) {
                    if (self && self->isCurrent(id))
                        self->fetchStorage(t3, login);
                },
                self->m_view.data());
        },
        failed, failed);
}

void ExamJoin::fetchStorage(const QString& t, const QJsonObject& messagingLogin)
{
    const QString url = UtilTools::formatUrl(kStoragePath, {{QStringLiteral("t"), t}});
    const QPointer<ExamJoin> self(this);
    const quint64 id = m_joinId;
    auto failed = [self, id](const NetError&) {
        if (self && self->isCurrent(id))
            self->retryLater();
    };
    NetRequestClass::NetRequestGET(
        url, {},
        [self, id, messagingLogin](const QJsonValue& value) {
            if (!self || !self->isCurrent(id))
                return;
            const QJsonObject reply = value.toObject();
            if (!succeeded(reply)) {
                self->refuse(reply);
                return;
            }
            self->handOver(messagingLogin, reply.value(QStringLiteral("data")).toObject());
        },
        failed, failed);
}

void ExamJoin::handOver(const QJsonObject& messagingLogin, const QJsonObject& storage)
{
    const std::shared_ptr<ExamBasePapersModel> paper = m_paper;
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
    UtilTools::showOnlyText(json::text(reply.value(QStringLiteral("msg"))).value_or(QString()), m_view.data());
}

void ExamJoin::retryLater()
{
    m_retry.cancel();
    const quint64 id = m_joinId;
    m_retry = Scheduler::shared().after(kRetryDelay, this, [this, id] {
        if (isCurrent(id))
            attempt();
    });
}

void ExamJoin::finish()
{
    m_busy = false;
    m_retry.cancel();
}

}  // namespace velmora
