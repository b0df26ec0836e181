#include "exam/ExamWindowLauncher.h"

#include "exam/ExamWebViewModule.h"
#include "exam/InterviewMainWindowController.h"
#include "runtime/Executor.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"

#include <QEvent>
#include <QWidget>

#include <chrono>

namespace velmora {

namespace {

// Runs `shown` once the window has painted itself for the first time (its frame then follows on
// the same loop turn), or after a bound when it never does.
class FirstPaint final : public QObject {
public:
    static void watch(QWidget* window, std::function<void()> shown)
    {
        auto* watcher = new FirstPaint(window, std::move(shown));
        window->installEventFilter(watcher);
        Scheduler::shared().after(kBound, watcher, [watcher] { watcher->fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint)
            Executor::shared().main(this, [this] { fire(); });
        return false;
    }

private:
    static constexpr std::chrono::seconds kBound{3};

    FirstPaint(QWidget* window, std::function<void()> shown) : QObject(window), m_shown(std::move(shown)) {}

    void fire()
    {
        if (auto shown = std::exchange(m_shown, {}))
            shown();
        deleteLater();
    }

    std::function<void()> m_shown;
};

}  // namespace

ExamWindowLauncher::ExamWindowLauncher(ExamFeatureFactory& features, ExamHost* host, QObject* parent)
    : QObject(parent), m_features(features), m_host(host)
{
}

ExamWindowLauncher::~ExamWindowLauncher()
{
    delete m_window.data();
}

void ExamWindowLauncher::prepareExamWindow()
{
    ExamWebViewModule::warmUp();
}

void ExamWindowLauncher::openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                                        std::shared_ptr<TRTCModel> room, std::function<void()> shown)
{
    if (m_window) {
        VLOG_WARN(QStringLiteral("exam window: already open; the second hand-over only raises it"));
        m_window->showWindow();
        if (shown)
            shown();
        return;
    }
    if (m_opening) {
        VLOG_WARN(QStringLiteral("exam window: already opening; the second hand-over is ignored"));
        return;
    }
    m_opening = true;
    // The web engine's start holds the main thread. Begun with the wizard, it has ended by now;
    // otherwise what is left runs in short steps while the wizard's window stays on screen.
    ExamWebViewModule::whenWarm(this, [this, exam = std::move(exam), paper = std::move(paper), room = std::move(room),
                                       shown = std::move(shown)]() mutable {
        m_opening = false;
        open(std::move(exam), std::move(paper), std::move(room), std::move(shown));
    });
}

void ExamWindowLauncher::open(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                              std::shared_ptr<TRTCModel> room, std::function<void()> shown)
{
    auto* controller = new InterviewMainWindowController(m_features, m_host);
    m_window = controller;
    controller->examModel = std::move(exam);
    controller->paperModel = std::move(paper);
    controller->ewm_img_url = QString();
    controller->trtcModel = std::move(room);
    controller->window();
    // Shown once its page is in (on a loop turn of its own): shown at once, it stood empty until
    // then while it covered the wizard's window, which stays on screen meanwhile.
    connect(
        controller, &InterviewMainWindowController::pageIn, this,
        [controller = QPointer<InterviewMainWindowController>(controller), shown = std::move(shown)]() mutable {
            if (!controller)
                return;
            controller->showWindow();
            FirstPaint::watch(controller->window(), [controller, shown = std::move(shown)] {
                if (shown)
                    shown();
                // A turn of its own, after the window's first frame.
                Executor::shared().main(controller, [controller] {
                    if (controller && controller->interviewVC())
                        controller->interviewVC()->drawPreparedWebView();
                });
            });
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

}  // namespace velmora
