/*
 * Runs a login as a chain of asynchronous steps: trim the entries and optionally remember them,
 * fetch a timestamp, POST the login, store the session, then fetch and parse the exam description.
 * Each step captures the flow id current when it was sent, and isCurrent() drops its callback once
 * finish() has cleared m_busy or a newer flow has started. awaitAnswer() arms one deadline per
 * outstanding step, so a reply that never arrives still ends the flow. A 10403 reply repeats the
 * attempt after a clock fetch, bounded by kMaxAttempts.
 */
#include "login/LoginFlow.h"

#include "network/gateway/NetRequestClass.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

namespace velmora {

namespace {

const QString kPhoneKey = QStringLiteral("velmora_phone");
const QString kCodeKey = QStringLiteral("velmora_yqm");
constexpr qint64 kSuccess = 200;
constexpr qint64 kClockRejected = 10403;
constexpr qint64 kSilent = 10003;
// Time for an answer to travel after the gateway's own time-out.
constexpr Duration kAnswerGrace{2000};

// Tabs and characters in the Unicode space-separator category, such as the no-break space, count
// as blank; line breaks do not.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString messageOf(const QJsonObject& reply)
{
    return json::text(reply.value(QStringLiteral("msg"))).value_or(QString());
}

// A success whose data is not an object carries no session or exam: it fails like a refusal.
bool hasObjectData(const QJsonObject& reply, const char* what)
{
    if (reply.value(QStringLiteral("data")).isObject())
        return true;
    VLOG_WARN(QStringLiteral("%1 reply: code 200 without a data object; taken as a failure").arg(QLatin1String(what)));
    return false;
}

}  // namespace

LoginFlow::LoginFlow(Hooks hooks, QObject* view, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_view(view)
{
}

// Example: a tab and a space, then "ab c", then a trailing space, becomes "ab c"; inner blanks
// stay.
QString LoginFlow::trimmed(const QString& entry)
{
    qsizetype begin = 0;
    qsizetype end = entry.size();
    while (begin < end && isBlank(entry.at(begin)))
        ++begin;
    while (end > begin && isBlank(entry.at(end - 1)))
        --end;
    return entry.mid(begin, end - begin);
}

// Comes back with remember set to true only when both values are stored.
std::optional<LoginFlow::Entries> LoginFlow::remembered()
{
    const QString name = SystemCacheTools::getUserDefaultInforByKey(kPhoneKey).toString();
    const QString code = SystemCacheTools::getUserDefaultInforByKey(kCodeKey).toString();
    if (name.isEmpty() || code.isEmpty())
        return std::nullopt;
    return Entries{name, code, true};
}

// Incrementing m_flowId before the attempt makes any answer still outstanding from an earlier flow
// fail isCurrent.
void LoginFlow::loginClick()
{
    if (m_busy) {
        VLOG_INFO(QStringLiteral("login already under way; press ignored"));
        return;
    }
    m_busy = true;
    ++m_flowId;
    attempt();
}

void LoginFlow::attempt()
{
    // Without an entries hook the entries are empty, and the flow ends at the name check.
    const Entries entries = m_hooks.entries ? m_hooks.entries() : Entries{};
    const QString name = trimmed(entries.name);
    if (name.isEmpty()) {
        toast(QStringLiteral("用户名不能为空！"));
        finish();
        return;
    }
    const QString code = trimmed(entries.code);
    if (code.isEmpty()) {
        toast(QStringLiteral("邀请码不能为空！"));
        finish();
        return;
    }
    // The entries are saved before the request, so they are kept even if the login is then
    // refused.
    if (entries.remember) {
        const bool nameSaved = SystemCacheTools::saveUserDefaultInforByValue(name, kPhoneKey);
        const bool codeSaved = SystemCacheTools::saveUserDefaultInforByValue(code, kCodeKey);
        // The login goes on; the examinee learns the entries will not be there next time.
        if (!nameSaved || !codeSaved)
            toast(QString::fromUtf8(kNotRemembered));
    }
    if (m_hooks.focusCode)
        m_hooks.focusCode();

    // The deadline is armed before the timestamp request, so a timestamp that never calls back
    // still ends the flow.
    awaitAnswer();
    const QPointer<LoginFlow> self(this);
    const quint64 id = m_flowId;
    UtilTools::getTimestamp(
        [self, id, name, code](const QString& t) {
            if (!self || !self->isCurrent(id))
                return;
            // The URL is escaped before the POST, and the entries travel in the JSON body.
            const QString url = UtilTools::escapeUrl(UtilTools::formatUrl(
                QString::fromLatin1(kLoginPath), {{QStringLiteral("t"), t}, {QStringLiteral("clienttype"), QStringLiteral("mac")}}));
            const QJsonObject body{{QStringLiteral("invitation_code"), code}, {QStringLiteral("login_name"), name}};
            NetRequestClass::NetRequestPOST(
                url, body,
                [self, id, name](const QJsonValue& reply) {
                    if (self && self->isCurrent(id))
                        self->handleLoginReply(reply.toObject(), name);
                },
                {},
                [self, id](const NetError&) {
                    // The gateway client has shown its toast.
                    if (self && self->isCurrent(id))
                        self->finish();
                });
        },
        m_view.data());
}

void LoginFlow::handleLoginReply(const QJsonObject& reply, const QString& name)
{
    const qint64 code = json::integerOr(reply, QStringLiteral("code"));
    switch (code) {
    case kSuccess:
        if (!hasObjectData(reply, "login")) {
            refuse(reply);
            return;
        }
        storeSession(reply.value(QStringLiteral("data")).toObject(), name);
        // login_get_exam rearms the deadline for the exam request; the flow stays busy until that
        // answer arrives.
        login_get_exam();
        // The refresh does not wait for the exam description.
        NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_refreshToken"));
        return;
    case kClockRejected:
        // m_loginCount starts at 1: the first and second 10403 replies each retry, raising it to 2
        // and then 3, and a third ends the flow with a network hint, so at most three attempts are
        // made.
        if (m_loginCount >= kMaxAttempts) {
            toast(QStringLiteral("请检查网络之后重试！"));
            finish();
            return;
        }
        ++m_loginCount;
        retryAfterClockFetch();
        return;
    // 10003 ends the flow without a toast.
    case kSilent:
        finish();
        return;
    default:
        refuse(reply);
        return;
    }
}

void LoginFlow::refuse(const QJsonObject& reply)
{
    toast(messageOf(reply));
    finish();
}

// removeAllCacheInUserDefault runs before the whole data object is saved; the phone is stored as
// decimal text, or as a null value when the reply has none.
void LoginFlow::storeSession(const QJsonObject& data, const QString& name)
{
    SystemCacheTools::removeAllCacheInUserDefault(QVariant());
    SystemCacheTools::saveUserDefaultInforByDic(data);
    const std::optional<QString> phone = json::decimalText(data.value(QStringLiteral("phone")));
    SystemCacheTools::saveUserDefaultInforByValue(phone ? QVariant(*phone) : QVariant(), QStringLiteral("velmora_phone2"));
    SystemCacheTools::saveUserDefaultInforByValue(name, QStringLiteral("velmora_phone3"));
}

void LoginFlow::retryAfterClockFetch()
{
    awaitAnswer();
    const QPointer<LoginFlow> self(this);
    const quint64 id = m_flowId;
    // A failed fetch calls nothing back: the flow then ends at its answer deadline.
    UtilTools::updateLocalTime([self, id](const QString&) {
        if (self && self->isCurrent(id))
            self->attempt();
    });
}

void LoginFlow::login_get_exam()
{
    awaitAnswer();
    const QPointer<LoginFlow> self(this);
    const quint64 id = m_flowId;
    UtilTools::getTimestamp(
        [self, id](const QString& t) {
            if (!self || !self->isCurrent(id))
                return;
            const QString url =
                UtilTools::formatUrl(QString::fromLatin1(kExamInfoPath), {{QStringLiteral("t"), t}});
            NetRequestClass::NetRequestGET(
                url, {},
                [self, id](const QJsonValue& reply) {
                    if (self && self->isCurrent(id))
                        self->handleExamReply(reply.toObject());
                },
                {},
                [self, id](const NetError&) {
                    if (self && self->isCurrent(id))
                        self->finish();
                });
        },
        m_view.data());
}

void LoginFlow::handleExamReply(const QJsonObject& reply)
{
    if (json::integerOr(reply, QStringLiteral("code")) != kSuccess || !hasObjectData(reply, "exam description")) {
        refuse(reply);
        return;
    }
    // finish() runs before examReady, so the hook sees the flow idle and a press made during the
    // hook starts a new flow.
    m_examModel = ExamBaseModel::modelWithDict(reply.value(QStringLiteral("data")).toObject());
    finish();
    if (m_hooks.examReady)
        m_hooks.examReady(m_examModel);
}

// Each call replaces the previous deadline. Example: with a 10 s gateway time-out, the flow waits
// 2 × 10 + 2 = 22 s; a deadline left from an ended flow fails isCurrent and does nothing.
void LoginFlow::awaitAnswer()
{
    m_answerDeadline.cancel();
    const quint64 id = m_flowId;
    // A "t" may need a clock fetch before the request itself: two time-outs at most.
    const Duration limit = 2 * NetRequestClass::timeout() + kAnswerGrace;
    m_answerDeadline = Scheduler::shared().after(limit, this, [this, id] {
        if (!isCurrent(id))
            return;
        VLOG_WARN(QStringLiteral("login: no answer from the gateway; the login can be pressed again"));
        finish();
    });
}

// Clearing m_busy makes isCurrent false for every outstanding callback of this flow.
void LoginFlow::finish()
{
    m_busy = false;
    m_answerDeadline.cancel();
}

// Toasts go over the view while it exists; once the view is destroyed, a null parent is passed.
void LoginFlow::toast(const QString& text) const
{
    UtilTools::showOnlyText(text, m_view.data());
}

}  // namespace velmora
