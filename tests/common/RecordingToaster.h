#pragma once

#include "support/Toast.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace velmora::test {

// Installs itself as the shared toaster for its lifetime and records every toast shown.
class RecordingToaster final : public Toaster {
public:
    struct Shown {
        QString text;
        QString icon;  // empty for a text-only toast
        QPointer<QObject> view;
    };

    RecordingToaster() { Toaster::setShared(this); }
    ~RecordingToaster() override { Toaster::setShared(nullptr); }
    RecordingToaster(const RecordingToaster&) = delete;
    RecordingToaster& operator=(const RecordingToaster&) = delete;

    void showText(const QString& text, QObject* view) override { record({text, QString(), view}); }
    void showIcon(const QString& text, const QString& icon, QObject* view) override { record({text, icon, view}); }

    QList<Shown> shown() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_shown;
    }
    // "text" or "[icon] text" per toast, in order: easy to compare in one expectation.
    QStringList lines() const
    {
        QStringList result;
        for (const Shown& toast : shown())
            result << (toast.icon.isEmpty() ? toast.text : QStringLiteral("[%1] %2").arg(toast.icon, toast.text));
        return result;
    }
    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_shown.clear();
    }

private:
    void record(Shown toast)
    {
        const QMutexLocker lock(&m_mutex);
        m_shown.append(std::move(toast));
    }

    mutable QMutex m_mutex;
    QList<Shown> m_shown;
};

}  // namespace velmora::test
