/*
 * Runs one pre-login environment check pass as a chain of timed steps. A pass first fetches a
 * server timestamp, then requests the forbidden list. The items from that list, followed by the
 * local items, are checked one at a time through scheduler steps, with signals at each stage.
 * Every async callback carries the pass number it was started with and is dropped once
 * m_passNumber has moved on. A deadline raises the network alert if the list never comes.
 */
#include "login/CheckPass.h"

#include "environment/EnvironmentRules.h"
#include "login/CheckRules.h"
#include "login/CheckTexts.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/processkill/ProcessTerminator.h"
#include "platform/windows/WindowList.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace velmora {

namespace {

// A timestamp equal to this ends the pass with the network alert instead of a list request.
constexpr const char* kMissingTime = "-1001";

}  // namespace

CheckPass::CheckPass(QObject* parent) : QObject(parent) {}

// With a gateway time-out of 10 s this gives 2 × 10 + 2 = 22 s.
Duration CheckPass::answerLimit()
{
    return 2 * NetRequestClass::timeout() + kAnswerGrace;
}

void CheckPass::requestFromSetver()
{
    // The old timers are cancelled and the pass number bumped before any state is reset, so
    // nothing from the earlier pass can still write to the lists.
    m_step.cancel();
    m_answerDeadline.cancel();
    const quint64 pass = ++m_passNumber;
    m_isRunningPrco = false;
    m_dataArray.clear();
    m_errorArray.clear();
    Q_EMIT passStarted();
    // The deadline captures its own pass number, so if it fires during a later pass it does
    // nothing.
    m_answerDeadline = Scheduler::shared().after(answerLimit(), this, [this, pass] { giveUpWaiting(pass); });

    // The QPointer guards the callbacks against the object being deleted before they run.
    QPointer<CheckPass> self(this);
    UtilTools::getTimestamp(
        [self, pass](const QString& t) {
            if (!self || self->m_passNumber != pass)
                return;
            if (t == QLatin1String(kMissingTime)) {
                self->postNetworkAlert();
                return;
            }
            const QString url = UtilTools::formatUrl(QString::fromLatin1(kListPath),
                                                     {{QStringLiteral("clienttype"), QStringLiteral("mac")},
                                                      {QStringLiteral("t"), t}});
            NetRequestClass::NetRequestGET(
                url, QJsonValue(),
                [self, pass](const QJsonValue& reply) {
                    if (self && self->m_passNumber == pass)
                        self->listReceived(reply);
                },
                nullptr,
                [self, pass](const NetError&) {
                    if (self && self->m_passNumber == pass)
                        self->postNetworkAlert();
                },
                false, QStringLiteral("正在查询.."), self.data());
        },
        this);
}

void CheckPass::listReceived(const QJsonValue& reply)
{
    // The deadline is cancelled first, so an answer that is not 200 raises the alert once and not
    // again at the deadline.
    m_answerDeadline.cancel();
    const QJsonObject object = reply.toObject();
    if (json::integerOr(object, QStringLiteral("code")) != 200) {
        postNetworkAlert();
        return;
    }
    for (const QJsonValue& entry : object.value(QStringLiteral("data")).toArray())
        m_dataArray.append(*ProcessModel::modelWithDict(entry.toObject()));
    // Local items go after the server's, so they are checked last.
    for (const QString& name : environment::localItemNames())
        m_dataArray.append(ProcessModel{name, {}});
    Q_EMIT itemsReady(m_dataArray);
    monitorProcess(0);
}

// Each item takes two kStepDelay waits, 600 ms in all, so a 5-item pass takes about 3 s. m_step
// always holds the pending step, so requestFromSetver can cancel the chain at any point.
void CheckPass::monitorProcess(int index)
{
    // Running past the last item ends the pass. An empty list finishes at once with no names.
    if (index >= m_dataArray.size()) {
        Q_EMIT passFinished(m_errorArray);
        return;
    }
    m_step = Scheduler::shared().after(kStepDelay, this, [this, index] {
        Q_EMIT itemRunning(index);
        m_step = Scheduler::shared().after(kStepDelay, this, [this, index] { checkItem(index); });
    });
}

void CheckPass::checkItem(int index)
{
    const ProcessModel& item = m_dataArray.at(index);
    const bool found = checkrules::isItemFound(item);
    if (found) {
        // The flag stays set for the rest of the pass once any item is found.
        m_isRunningPrco = true;
        m_errorArray.append(checktexts::summaryName(item.name));
    }
    Q_EMIT itemChecked(index, found);
    // Each check schedules the next one, which keeps the checks strictly one after another.
    monitorProcess(index + 1);
}

void CheckPass::closeAllApp(const QList<ProcessModel>& items)
{
    // Every window on screen is logged before any process is ended.
    const QList<platform::OnScreenWindow> windows = platform::WindowList::shared().onScreenWindows();
    for (const platform::OnScreenWindow& window : windows) {
        VLOG_INFO(QStringLiteral("检测到的应用 uid == %1 ; pid == %2 ; name == %3")
                      .arg(window.number)
                      .arg(window.pid)
                      .arg(window.ownerName));
    }
    // Only programs with a window on screen are closed: a background process whose name happens
    // to match is left alone.
    platform::ProcessTerminator& terminator = platform::ProcessTerminator::shared();
    for (const qint64 pid : checkrules::matchingWindowPids(windows, items)) {
        const platform::TerminateResult result = terminator.terminate(pid);
        // A failed termination is only logged, and the new pass starts whatever the results.
        if (result != platform::TerminateResult::Sent)
            VLOG_INFO(QStringLiteral("process %1 not ended: %2").arg(pid).arg(platform::describe(result)));
    }
    requestFromSetver();
}

void CheckPass::giveUpWaiting(quint64 pass)
{
    if (pass != m_passNumber)
        return;
    VLOG_WARN(QStringLiteral("check: no list from the gateway in time; network alert shown"));
    // The pass is over: a list that still arrives belongs to no pass.
    ++m_passNumber;
    postNetworkAlert();
}

void CheckPass::postNetworkAlert()
{
    // Cancelling here keeps the deadline from posting a second alert for the same pass.
    m_answerDeadline.cancel();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kAlertNotification), QVariant(),
                                             {{QStringLiteral("title"), QStringLiteral("提示")},
                                              {QStringLiteral("content"), QStringLiteral("您的网络不佳，请检查您的网络，重新打开软件")},
                                              {QStringLiteral("imageName"), QStringLiteral("tip_error")},
                                              {QStringLiteral("num"), QStringLiteral("1")}});
}

}  // namespace velmora
