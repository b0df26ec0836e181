#pragma once

#include "platform/singleinstance/RunningInstance.h"

namespace velmora::platform {

class FakeRunningInstance final : public RunningInstance {
    Q_OBJECT
public:
    using RunningInstance::RunningInstance;

    bool sendToRunning(const QStringList& urls, int = 2000) const override
    {
        sent.append(urls);
        return otherIsRunning;
    }
    bool listen() override
    {
        listening = true;
        return true;
    }
    void close() override { listening = false; }
    void receive(const QStringList& urls) { Q_EMIT urlsReceived(urls); }

    bool otherIsRunning = false;
    bool listening = false;
    mutable QList<QStringList> sent;
};

}  // namespace velmora::platform
