/*
 * Test double for DisplaySleep that records every call in public lists a test can read and set.
 */
#pragma once

#include "platform/displaysleep/DisplaySleep.h"

#include <QList>

namespace velmora::platform {

// Records the requests; hands out cookies 1, 2, … unless told that no service answers.
class FakeDisplaySleep final : public DisplaySleep {
public:
    std::optional<quint32> inhibit(const QString& applicationName, const QString&) override
    {
        // The name is recorded even when available is false; cookies advance only for granted
        // requests.
        names << applicationName;
        if (!available)
            return std::nullopt;
        held << ++lastCookie;
        return lastCookie;
    }
    void uninhibit(quint32 cookie) override
    {
        released << cookie;
        // Every release is recorded, even a cookie never handed out; removeOne drops only its
        // first match.
        held.removeOne(cookie);
    }

    bool available = true;
    quint32 lastCookie = 0;
    QList<QString> names;
    QList<quint32> held;
    QList<quint32> released;
};

}  // namespace velmora::platform
