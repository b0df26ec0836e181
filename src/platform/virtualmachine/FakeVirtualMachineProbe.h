/*
 * A test probe that returns whatever setSignals last stored. A mutex guards the value because
 * readSignals may run on any thread while a test changes it.
 */
#pragma once

#include "platform/virtualmachine/VirtualMachineProbe.h"

#include <QMutex>
#include <QMutexLocker>

namespace velmora::platform {

// Signals set by hand in tests.
class FakeVirtualMachineProbe final : public VirtualMachineProbe {
public:
    VirtualMachineSignals readSignals() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_signals;
    }
    void setSignals(const VirtualMachineSignals& value)
    {
        const QMutexLocker lock(&m_mutex);
        m_signals = value;
    }

private:
    mutable QMutex m_mutex;
    VirtualMachineSignals m_signals;
};

}  // namespace velmora::platform
