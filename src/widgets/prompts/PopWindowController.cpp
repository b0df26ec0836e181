/*
 * A one-button sheet that builds its content on demand and registers itself as the content's
 * delegate. OK answers with a report of num(); cancel answers with no report.
 */
#include "widgets/prompts/PopWindowController.h"

namespace velmora {

PopWindowController::PopWindowController(QObject* parent) : PromptSheet(QSize(300, 150), parent) {}

QWidget* PopWindowController::makeContentView()
{
    m_vc = new PopViewController;
    m_vc->setDelegate(this);
    applyTexts(*m_vc);
    m_vc->loadView();
    return m_vc;
}

void PopWindowController::submitBtnClick()
{
    answer([this] {
        if (auto* delegate = m_delegate.get())
            delegate->popWindowOkBtnClick(num());
    });
}

void PopWindowController::cancelBtnClick()
{
    answer();
}

void PopWindowController::daojishi(qint64 n)
{
    // Before the content exists, or after it is gone, the countdown is dropped.
    if (m_vc)
        m_vc->daojishi(n);
}

}  // namespace velmora
