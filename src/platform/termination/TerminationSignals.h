#pragma once

#include "platform/termination/TerminationRequests.h"

class QSocketNotifier;

namespace velmora::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a logout, a kill or
// Ctrl-C ends the client through its own termination (logs flushed, relaunch honoured) instead of
// cutting it off. One instance per process.
class TerminationSignals final : public TerminationRequests {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace velmora::platform
