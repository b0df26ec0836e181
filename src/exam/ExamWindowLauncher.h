#pragma once

#include "exam/InterviewMainWindowController.h"
#include "login/ExamWindowOpener.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class ExamFeatureFactory;
class ExamHost;

// Opens the exam window for the joined paper. One exam window per run: a second hand-over brings
// the open one to the front. The window lives as long as the launcher (until the process ends).
class ExamWindowLauncher final : public QObject, public ExamWindowOpener {
    Q_OBJECT
public:
    // Neither is owned; both outlive the launcher.
    ExamWindowLauncher(ExamFeatureFactory& features, ExamHost* host, QObject* parent = nullptr);
    ~ExamWindowLauncher() override;

    // Warms the web engine up (ExamWebViewModule::warmUp) while the wizard runs.
    void prepareExamWindow() override;
    // The window is made once the web engine has started (its page's view is then made quickly)
    // and shown once its page is in; until then the caller's window stays on screen and answers.
    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room, std::function<void()> shown = {}) override;

    InterviewMainWindowController* window() const { return m_window; }
    // Between the hand-over and the window's making.
    bool opening() const { return m_opening; }

private:
    void open(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
              std::shared_ptr<TRTCModel> room, std::function<void()> shown);

    ExamFeatureFactory& m_features;
    ExamHost* m_host;
    QPointer<InterviewMainWindowController> m_window;
    bool m_opening = false;
};

}  // namespace velmora
