#pragma once

#include <QObject>

namespace velmora::platform {

// Requests from outside the client to end it (a logout, a kill, Ctrl-C), delivered on the main
// thread, so the client ends through its own termination.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void terminationRequested(int signalNumber);
};

}  // namespace velmora::platform
