#pragma once

#include "models/ProcessModel.h"
#include "runtime/Task.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QStringList>

namespace velmora {

// One environment check before the login, without the screen: fetches the forbidden programs,
// adds the four local items and checks them one by one at the pace the examinee watches, then
// reports what was found. The close action ends the programs of the matching windows and checks
// again.
class CheckPass : public QObject {
    Q_OBJECT
public:
    // A row shows "checking" this long after the previous result, and its result this long after.
    static constexpr Duration kStepDelay{300};
    static constexpr const char* kListPath = "examinee/api/software/forbidden";
    static constexpr const char* kAlertNotification = "appdelegate_alertString";
    // Time for an answer to travel after the gateway's own time-out.
    static constexpr Duration kAnswerGrace{2000};

    // How long a pass waits for its list, the clock fetch included, before it gives up with the
    // network alert: the gateway keeps some replies to itself and fails nothing then.
    static Duration answerLimit();

    explicit CheckPass(QObject* parent = nullptr);

    // Starts a new pass; whatever an earlier pass still had under way is dropped.
    void requestFromSetver();
    // Ends the programs whose on-screen windows match the items with SIGTERM (never the client,
    // never another user's), then starts a new pass.
    void closeAllApp(const QList<ProcessModel>& items);

    const QList<ProcessModel>& dataArray() const { return m_dataArray; }
    // The summary names of the items found in the current pass, in the order found.
    const QStringList& errorArray() const { return m_errorArray; }
    bool isRunningPrco() const { return m_isRunningPrco; }

Q_SIGNALS:
    // A pass begins: nothing is listed yet.
    void passStarted();
    // The items of the pass are known, in check order.
    void itemsReady(const QList<ProcessModel>& items);
    void itemRunning(int index);
    void itemChecked(int index, bool found);
    // Every item is checked; `foundNames` is empty for a clean pass.
    void passFinished(const QStringList& foundNames);

private:
    void listReceived(const QJsonValue& reply);
    void monitorProcess(int index);
    void checkItem(int index);
    void postNetworkAlert();
    void giveUpWaiting(quint64 pass);

    QList<ProcessModel> m_dataArray;
    QStringList m_errorArray;
    bool m_isRunningPrco = false;
    quint64 m_passNumber = 0;  // answers for an earlier pass are ignored
    TaskHandle m_step;
    TaskHandle m_answerDeadline;
};

}  // namespace velmora
