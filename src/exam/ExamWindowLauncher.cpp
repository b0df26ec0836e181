#include "exam/ExamWindowLauncher.h"

#include "exam/InterviewMainWindowController.h"
#include "support/logging/Log.h"

#include <QWidget>

namespace velmora {

ExamWindowLauncher::ExamWindowLauncher(ExamFeatureFactory& features, ExamHost* host, QObject* parent)
    : QObject(parent), m_features(features), m_host(host)
{
}

ExamWindowLauncher::~ExamWindowLauncher()
{
    delete m_window.data();
}

void ExamWindowLauncher::openExamWindow(std::shared_ptr<ExamBaseModel> exam, std::shared_ptr<ExamBasePapersModel> paper,
                                        std::shared_ptr<TRTCModel> room)
{
    if (m_window) {
        VLOG_WARN(QStringLiteral("exam window: already open; the second hand-over only raises it"));
        m_window->showWindow();
        return;
    }
    auto* controller = new InterviewMainWindowController(m_features, m_host);
    m_window = controller;
    controller->examModel = std::move(exam);
    controller->paperModel = std::move(paper);
    controller->ewm_img_url = QString();
    controller->trtcModel = std::move(room);
    controller->window();
    controller->showWindow();
}

}  // namespace velmora
