#pragma once

#include "runtime/QtScheduler.h"

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

namespace velmora::standin {

// The sending side of the control socket: writes one command, reads the one-line answer.
// Asynchronous, so a test can run it in the same event loop as the stand-in.
class ControlClient : public QObject {
    Q_OBJECT
public:
    // The answer is timed on `clock` when one is given (a test's virtual time), else on Qt timers.
    explicit ControlClient(QObject* parent = nullptr, Scheduler* clock = nullptr);

    // Answers through finished() once, within `timeoutMs` (possibly before this returns).
    void send(const QString& socketPath, const QJsonObject& command, int timeoutMs = 5000);
    // The same, waiting for the answer in a loop of its own; for a program that only sends.
    static QJsonObject sendAndWait(const QString& socketPath, const QJsonObject& command, int timeoutMs = 5000);

Q_SIGNALS:
    // `reply` is the stand-in's answer; on a transport failure {"ok":false,"error":...}.
    void finished(const QJsonObject& reply);

private:
    void finish(const QJsonObject& reply);

    QtScheduler m_qtClock;
    Scheduler& m_clock;
    QLocalSocket m_socket;
    TaskHandle m_deadline;
    QByteArray m_received;
    bool m_done = false;
};

}  // namespace velmora::standin
