#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <mutex>

namespace velmora::test {

// org.freedesktop.ScreenSaver as a desktop offers it: hands out cookies, takes them back.
class ScreenSaverService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    struct Calls {
        QStringList inhibitedBy;
        QList<uint> held;
        QList<uint> released;
    };
    Calls calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

public Q_SLOTS:
    uint Inhibit(const QString& applicationName, const QString& reason)
    {
        std::lock_guard lock(m_mutex);
        m_calls.inhibitedBy << applicationName + QLatin1Char('|') + reason;
        // The pre-increment happens before the addition, so the cookies run 1001, 1002 and so on;
        // held keeps the ones not yet taken back.
        m_calls.held << ++m_next + 1000;
        return m_calls.held.last();
    }
    void UnInhibit(uint cookie)
    {
        std::lock_guard lock(m_mutex);
        m_calls.released << cookie;
        // An unknown cookie is still listed in released; removeOne then leaves held unchanged.
        m_calls.held.removeOne(cookie);
    }

private:
    mutable std::mutex m_mutex;
    Calls m_calls;
    uint m_next = 0;
};

}  // namespace velmora::test
