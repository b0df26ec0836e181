#pragma once

#include <QObject>
#include <QStringList>

namespace velmora::platform {

// The one running client of a user: a later launch hands its URLs to it and exits.
class RunningInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends the URLs to a running instance; true when one took them.
    virtual bool sendToRunning(const QStringList& urls, int timeoutMs = 2000) const = 0;
    // Starts listening as the running instance; false when that is not possible.
    virtual bool listen() = 0;
    // Stops listening, so a new instance started now becomes the running one.
    virtual void close() = 0;

Q_SIGNALS:
    void urlsReceived(const QStringList& urls);
};

}  // namespace velmora::platform
