#include "app/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace velmora {

void FirstPaintProbe::installIfAsked(QCoreApplication& app)
{
    if (qEnvironmentVariableIsSet("VELMORA_REPORT_FIRST_PAINT"))
        new FirstPaintProbe(app);
}

FirstPaintProbe::FirstPaintProbe(QCoreApplication& app) : QObject(&app)
{
    app.installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    // A window covered by its content gets no paint event of its own: any widget's paint counts.
    if (!m_seen && event->type() == QEvent::Paint) {
        if (qobject_cast<QWidget*>(watched)) {
            m_seen = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: it runs after this paint has finished and the window has been flushed.
            QMetaObject::invokeMethod(this, &FirstPaintProbe::report, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintProbe::report()
{
    // steady_clock is CLOCK_MONOTONIC, the clock the measuring script reads before it starts us.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "first-paint %lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
    deleteLater();
}

}  // namespace velmora
