#pragma once

#include <QObject>
#include <QStringList>

namespace velmora::platform {

// The one running client of a user: a later launch hands its URLs to it and exits.
class RunningInstance : public QObject {
    Q_OBJECT
public:
    enum class HandOff {
        NoRunningClient,  // nothing of ours listens: this launch is the client
        Taken,
        Refused,     // the running client refused the URLs (too large) or dropped them unanswered
        Unanswered,  // the running client took the connection but did not answer in time
    };
    // The largest hand-off the running client takes.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    using QObject::QObject;

    // Sends the URLs to a running instance and waits for its answer.
    virtual HandOff sendToRunning(const QStringList& urls, int timeoutMs = 2000) const = 0;
    // Starts listening as the running instance; false when that is not possible.
    virtual bool listen() = 0;
    // Stops listening, so a new instance started now becomes the running one.
    virtual void close() = 0;

    // What a failed hand-off tells the examinee.
    static QString describe(HandOff result)
    {
        switch (result) {
        case HandOff::NoRunningClient:
            return QStringLiteral("no client is running");
        case HandOff::Taken:
            return QStringLiteral("the running client took the link");
        case HandOff::Refused:
            return QStringLiteral("the running client refused the link (at most %1 bytes are taken)").arg(kMaxMessageBytes);
        case HandOff::Unanswered:
            return QStringLiteral("the running client did not answer");
        }
        return {};
    }

Q_SIGNALS:
    void urlsReceived(const QStringList& urls);
};

}  // namespace velmora::platform
