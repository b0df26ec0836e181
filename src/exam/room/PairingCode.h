#pragma once

#include "runtime/Task.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

// The second camera's pairing code from the gateway: one chain of fetches, renewed every 240 s
// after a code and retried every second after a failure, until it is stopped. Main thread only.
class PairingCode : public QObject {
    Q_OBJECT
public:
    // `examType` goes with each request; `arrived` gets each new code.
    PairingCode(std::function<QString()> examType, std::function<void(const QString& code)> arrived,
                QObject* parent = nullptr);

    // Starts a fetch; it replaces whatever fetch or renewal was pending.
    void fetch();
    // Ends the chain: a fetch under way and its renewal or retry come to nothing.
    void stop();

private:
    void replied(quint64 request, const QJsonObject& reply);
    void retry(quint64 request);

    std::function<QString()> m_examType;
    std::function<void(const QString&)> m_arrived;
    quint64 m_request = 0;
    TaskHandle m_next;
};

}  // namespace velmora
