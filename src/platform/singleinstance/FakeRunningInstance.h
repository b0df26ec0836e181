#pragma once

#include "platform/singleinstance/RunningInstance.h"

namespace velmora::platform {

class FakeRunningInstance final : public RunningInstance {
    Q_OBJECT
public:
    using RunningInstance::RunningInstance;

    HandOff sendToRunning(const QStringList& urls, int = 2000) const override
    {
        sent.append(urls);
        return otherIsRunning ? answer : HandOff::NoRunningClient;
    }
    bool listen() override
    {
        listening = true;
        return true;
    }
    void close() override { listening = false; }
    void receive(const QStringList& urls) { Q_EMIT urlsReceived(urls); }

    bool otherIsRunning = false;
    HandOff answer = HandOff::Taken;  // what a running client answers
    bool listening = false;
    mutable QList<QStringList> sent;
};

}  // namespace velmora::platform
