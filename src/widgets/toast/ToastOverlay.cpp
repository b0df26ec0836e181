/*
 * Shows text and icon toasts on a host window and hides them after a fixed time. install registers
 * one process-wide overlay as the shared Toaster. Each show call checks the thread first: off the
 * main thread it posts itself to the main thread and returns, so widgets are touched only there.
 * The host is the given view if it is a widget, otherwise the front window; with no host, the
 * toast is only logged.
 */
#include "widgets/toast/ToastOverlay.h"

#include "runtime/Executor.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "widgets/toast/ToastView.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace velmora {

ToastOverlay::ToastOverlay(Duration fadeOut) : m_fadeOut(fadeOut) {}

void ToastOverlay::install()
{
    // A function-local static, created on the first install and kept for the life of the process;
    // a repeated install registers the same object.
    static ToastOverlay overlay;
    Toaster::setShared(&overlay);
}

QWidget* ToastOverlay::frontWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // Top-level widgets come in creation order; the newest visible window is taken as the front one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* w = *it;
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet))
            return w;
    }
    return nullptr;
}

QWidget* ToastOverlay::hostFor(QObject* view)
{
    // A view that is not a widget, or a null one, falls back to the front window.
    if (auto* widget = qobject_cast<QWidget*>(view))
        return widget;
    return frontWindow();
}

template <typename Show>
bool ToastOverlay::onMainThread(QObject* view, Show show)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, the call goes ahead on the current thread.
    if (!app || QThread::currentThread() == app->thread())
        return true;
    // A toast for a view that is gone by the time the main thread gets to it is dropped.
    const QPointer<QObject> guard(view);
    // hadView tells a null view (a toast for the front window, always shown) apart from a view
    // destroyed in the meantime (the toast is dropped).
    const bool hadView = view != nullptr;
    Executor::shared().main(nullptr, [guard, hadView, show] {
        if (hadView && guard.isNull())
            return;
        // Calls showText or showIcon again on the main thread, where the thread check now passes.
        show(guard.data());
    });
    return false;
}

void ToastOverlay::showText(const QString& text, QObject* view)
{
    if (!onMainThread(view, [this, text](QObject* v) { showText(text, v); }))
        return;
    QWidget* host = hostFor(view);
    if (!host) {
        VLOG_INFO(QStringLiteral("toast without a window: %1").arg(text));
        return;
    }
    ToastView* toast = ToastView::text(host, text);
    toast->show();
    toast->raise();
    scheduleHide(toast, true);
}

void ToastOverlay::showIcon(const QString& text, const QString& icon, QObject* view)
{
    if (!onMainThread(view, [this, text, icon](QObject* v) { showIcon(text, icon, v); }))
        return;
    QWidget* host = hostFor(view);
    if (!host) {
        VLOG_INFO(QStringLiteral("toast without a window [%1]: %2").arg(icon, text));
        return;
    }
    ToastView* toast = ToastView::icon(host, text, icon);
    toast->show();
    toast->raise();
    scheduleHide(toast, false);
}

void ToastOverlay::scheduleHide(ToastView* toast, bool animated)
{
    // Text toasts fade out over m_fadeOut, while icon toasts hide at once with a fade of 0.
    const int fade = animated ? static_cast<int>(m_fadeOut.count()) : 0;
    Scheduler::shared().after(kShownFor, toast, [toast, fade] { toast->hideAnimated(fade); });
}

}  // namespace velmora
