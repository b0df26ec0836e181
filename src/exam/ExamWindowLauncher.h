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

    void openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                        std::shared_ptr<TRTCModel> room) override;

    InterviewMainWindowController* window() const { return m_window; }

private:
    ExamFeatureFactory& m_features;
    ExamHost* m_host;
    QPointer<InterviewMainWindowController> m_window;
};

}  // namespace velmora
