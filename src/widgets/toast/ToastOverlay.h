#pragma once

#include "runtime/Task.h"
#include "support/Toast.h"

class QWidget;

namespace velmora {

// Shows toasts as overlays on a window of the application: on the view given, else on the front
// window (the active one, else the top-most visible one); with no window at all only a log line
// remains. Non-blocking; calls from other threads move to the main thread.
class ToastOverlay final : public Toaster {
public:
    static constexpr Duration kShownFor{1500};

    explicit ToastOverlay(Duration fadeOut = Duration{250});

    void showText(const QString& text, QObject* view) override;
    void showIcon(const QString& text, const QString& icon, QObject* view) override;

    // Makes the process-wide overlay the shared toaster; the application calls it at start-up.
    static void install();
    // The window a toast without a view goes to, or null.
    static QWidget* frontWindow();

private:
    // The widget to draw on, or null when there is none.
    static QWidget* hostFor(QObject* view);
    // Hops to the main thread when needed; false when the call was moved there.
    template <typename Show>
    bool onMainThread(QObject* view, Show show);
    void scheduleHide(class ToastView* toast, bool animated);

    Duration m_fadeOut;
};

}  // namespace velmora
