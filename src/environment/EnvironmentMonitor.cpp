/*
 * Drives the environment passes on the main thread. A repeating timer calls loopCheck, which
 * fetches a timestamp and then the forbidden list. The reply becomes the item list (server entries
 * plus four local items), the probes run on the background executor, and the flags return to the
 * main thread. Flagged names fill m_errorArray; the first is counted and shown at once, and each
 * confirmed sheet walks to the next. A generation number bumped by restart(), together with
 * QPointer guards, drops results from older passes or a destroyed monitor.
 */
#include "environment/EnvironmentMonitor.h"

#include "environment/EnvironmentRules.h"
#include "environment/MachineProbes.h"
#include "environment/WarningTexts.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "network/reports/PlatformReports.h"
#include "network/signing/QuerySigner.h"
#include "platform/displays/DisplayList.h"
#include "runtime/Console.h"
#include "runtime/Executor.h"
#include "runtime/JsonRead.h"
#include "runtime/Scheduler.h"
#include "runtime/UuidSource.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

// Relative path of the forbidden-software list; QuerySigner builds the request URL from it and the
// timestamp.
const QString kListPath = QStringLiteral("examinee/api/software/forbidden");

}  // namespace

EnvironmentMonitor::EnvironmentMonitor(MonitorHost& host, QObject* parent) : QObject(parent), m_host(host) {}

void EnvironmentMonitor::start()
{
    m_timer.cancel();
    m_timer = Scheduler::shared().every(kPassInterval, this, [this] { loopCheck(); });
}

void EnvironmentMonitor::restart()
{
    // Bumping the generation makes any list reply or probe result still in flight fail its
    // generation check, so it cannot write into the cleared arrays.
    ++m_generation;
    m_isRunningPrco = false;
    m_dataArray.clear();
    m_errorArray.clear();
    start();
}

void EnvironmentMonitor::sheetConfirmed(qint64 num)
{
    // Nums of 10 or less are ignored; warning sheets carry kSheetNumBase (20) or more.
    if (num <= 10)
        return;
    Scheduler::shared().after(kWalkDelay, this, [this, num] { walk(num); });
}

void EnvironmentMonitor::loopCheck()
{
    m_isRunningPrco = false;
    const quint64 generation = m_generation;
    QPointer<EnvironmentMonitor> guard(this);
    // The generation is captured now, before the timestamp and list round trips, so a restart
    // during them marks the reply stale.
    ServerClock::shared().getTimestamp([guard, generation](const QString& t) {
        if (!guard)
            return;
        // Sent also with the missing-time marker; the gateway decides.
        NetRequestClass::NetRequestGET(
            QuerySigner::current().formatShortUrl(kListPath, t), QJsonValue(),
            [guard, generation](const QJsonValue& reply) {
                if (guard)
                    guard->handleListReply(reply, generation);
            },
            [](const NetError& error) { Console::line(QStringLiteral("error：%1 (%2)").arg(error.message).arg(error.code)); },
            [](const NetError& error) {
                Console::line(QStringLiteral("failure：%1 (%2)").arg(error.message).arg(error.code));
            });
    });
}

void EnvironmentMonitor::handleListReply(const QJsonValue& reply, quint64 generation)
{
    if (generation != m_generation)
        return;
    const QJsonObject object = reply.toObject();
    // A reply with any code but 200 changes nothing: the previous pass's findings stay in
    // m_errorArray.
    if (json::integerOr(object, QStringLiteral("code")) != 200)
        return;
    m_errorArray.clear();
    const QJsonArray entries = object.value(QStringLiteral("data")).toArray();
    if (entries.isEmpty())
        return;  // nothing to check against: the local items wait for a list as well

    QList<environment::MonitorItem> items = environment::monitorItems(entries);
    // Counters are made once, from the first non-empty list. Each item's uid is its position in
    // that list, local items included: with 5 server entries, the external-display item gets uid 5
    // and sheet num 25.
    if (m_dataArray.isEmpty()) {
        for (qsizetype uid = 0; uid < items.size(); ++uid) {
            auto counter = std::make_shared<CheckCountModel>();
            counter->uid = uid;
            counter->name = items.at(uid).name;
            m_dataArray.append(std::move(counter));
        }
    }
    probeAndEvaluate(std::move(items), generation);
}

void EnvironmentMonitor::probeAndEvaluate(QList<environment::MonitorItem> items, quint64 generation)
{
    // The displays are read here on the main thread; only the result and the Documents path go to
    // the background probe.
    const bool externalDisplay = environment::hasExternalDisplay(platform::DisplayList::shared().onlineDisplays());
    const QString documents = environment::documentsFolder();
    QPointer<EnvironmentMonitor> guard(this);
    Executor::shared().background([guard, generation, externalDisplay, documents, items = std::move(items)] {
        const QList<bool> flags = environment::flagItems(items, environment::probeMachine(externalDisplay, documents));
        // Back on the main thread, the generation is checked again, because a restart may have
        // happened while probing.
        Executor::shared().main(nullptr, [guard, generation, items, flags] {
            if (!guard || generation != guard->m_generation)
                return;
            guard->m_errorArray.clear();
            guard->monitor_process(0, items, flags);
        });
    });
}

void EnvironmentMonitor::monitor_process(qsizetype position, const QList<environment::MonitorItem>& items,
                                         const QList<bool>& flags)
{
    for (qsizetype i = position; i < items.size() && i < flags.size(); ++i) {
        if (!flags.at(i))
            continue;
        m_isRunningPrco = true;
        m_errorArray.append(items.at(i).name);
        Console::line(QStringLiteral("监测到有违规软件====%1").arg(items.at(i).name));
    }
    // The pass handles its first finding; the others wait for the examinee's OK (the walk).
    if (m_isRunningPrco)
        settimer(0);
}

void EnvironmentMonitor::settimer(qsizetype position)
{
    if (position < 0 || position >= m_errorArray.size())
        return;
    const QString name = m_errorArray.at(position);
    const auto counter = std::find_if(m_dataArray.cbegin(), m_dataArray.cend(),
                                      [&name](const auto& candidate) { return candidate->name == name; });
    if (counter == m_dataArray.cend()) {
        // Listed only after the counters were made: a sheet every time, never counted or reported.
        showWarning(name, kSheetNumBase);
        return;
    }
    CheckCountModel& model = **counter;
    const qint64 previous = model.count;
    // The count runs from 1 to 10 and wraps. Detections 1 to 10 take it from 1 to 10; the 11th
    // sees previous 10, resets it to 1 and reports; the 21st reports again.
    model.count = previous <= 9 ? previous + 1 : 1;
    VLOG_INFO(QStringLiteral("违规软件====%1=====违规次数 %2 ==dataArray中记录的次数== %3")
                  .arg(name)
                  .arg(previous)
                  .arg(model.count));
    // Only the first detection since the counters were made shows a sheet, because the count never
    // returns to 0. Later repeats are silent except for the reports.
    if (previous == 0)
        showWarning(name, model.uid + kSheetNumBase);
    else if (previous == 10)
        reportBan(name);
}

void EnvironmentMonitor::walk(qint64 num)
{
    const auto counter = std::find_if(m_dataArray.cbegin(), m_dataArray.cend(),
                                      [num](const auto& candidate) { return candidate->uid + kSheetNumBase == num; });
    // A num matching no counter gives an empty name; the walk then goes on only if that name is in
    // m_errorArray.
    const QString name = counter != m_dataArray.cend() ? (*counter)->name : QString();
    const qsizetype position = m_errorArray.indexOf(name);
    if (position >= 0 && position + 1 < m_errorArray.size())
        settimer(position + 1);
}

void EnvironmentMonitor::showWarning(const QString& name, qint64 num)
{
    m_host.showAlert(QStringLiteral("提示"), environment::warningSheetText(name), QStringLiteral("tip_error"), num);
    Console::line(QStringLiteral("发送 rtm 消息"));
}

void EnvironmentMonitor::reportBan(const QString& name)
{
    Console::line(QStringLiteral("发送 rtm 消息"));
    const std::optional<QString> paperType = m_host.joinedPaperType();
    if (!paperType)
        return;  // before the join there is nobody to tell
    const QString userName = SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("userName")).toString();
    const QString text = environment::banText(userName, name);
    // The ban notice goes as a chat frame to the team group on the messaging channel. The same
    // text is then sent as a behaviour report for the joined paper type.
    const QJsonObject frame{
        {QStringLiteral("id"), UuidSource::nextAnnounced()},
        {QStringLiteral("method"), QStringLiteral("chat")},
        {QStringLiteral("groupId"), m_host.teamGroup()},
        {QStringLiteral("playload"), QJsonObject{{QStringLiteral("params"), text}, {QStringLiteral("cmd"), QStringLiteral("ban")}}},
    };
    m_host.sendChannelMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    PlatformReports::sendBehaviourLog(*paperType, QStringLiteral("client_env_check"), QStringLiteral("1"), text);
}

}  // namespace velmora
