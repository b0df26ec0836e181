#pragma once

#include "environment/MonitorHost.h"
#include "environment/MonitorItems.h"
#include "models/CheckCountModel.h"
#include "runtime/Task.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace velmora {

// Checks the examinee's machine every 30 s against the platform's forbidden-software list and four
// local items (external display, virtual machine, free space, clock error). A first detection shows a
// warning sheet; detections are counted per item and every tenth repetition after the join is
// reported to the invigilators. The probing runs off the main thread; all state lives on it.
class EnvironmentMonitor final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kPassInterval{30000};
    static constexpr Duration kWalkDelay{300};
    // Warning sheets carry the counter's uid plus this; unknown items use it as it is.
    static constexpr qint64 kSheetNumBase = 20;

    explicit EnvironmentMonitor(MonitorHost& host, QObject* parent = nullptr);

    // starttimer: a pass every 30 s, the first 30 s from now; replaces a running timer.
    void start();
    // From resetSystemArgs: forgets flags and counters, then starts again.
    void restart();
    // OK of a warning sheet with num above 10: the walk runs 0.3 s later.
    void sheetConfirmed(qint64 num);

    // loopCheck: one pass, starting with the list request.
    void loopCheck();
    // Takes the flags of the items from a position on, then handles the first flagged one.
    void monitor_process(qsizetype position, const QList<environment::MonitorItem>& items, const QList<bool>& flags);
    // settimer: counts the flagged item at a position of errorArray and shows or reports it.
    void settimer(qsizetype position);
    // From the sheet of num to the next flagged item of the current pass.
    void walk(qint64 num);

    const QList<std::shared_ptr<CheckCountModel>>& dataArray() const { return m_dataArray; }
    const QStringList& errorArray() const { return m_errorArray; }
    bool isRunningPrco() const { return m_isRunningPrco; }

private:
    void handleListReply(const QJsonValue& reply, quint64 generation);
    void probeAndEvaluate(QList<environment::MonitorItem> items, quint64 generation);
    void showWarning(const QString& name, qint64 num);
    void reportBan(const QString& name);

    MonitorHost& m_host;
    TaskHandle m_timer;
    quint64 m_generation = 0;  // passes begun before the last restart are dropped
    QList<std::shared_ptr<CheckCountModel>> m_dataArray;
    QStringList m_errorArray;
    bool m_isRunningPrco = false;
};

}  // namespace velmora
