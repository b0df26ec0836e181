/*
 * The permission sheet: it builds its content, becomes its delegate, and answers OK with a
 * pop3WindowButtonOkBtnClick(num()) report; cancel answers with no report.
 */
#include "widgets/prompts/PopWindowController3.h"

namespace velmora {

PopWindowController3::PopWindowController3(QObject* parent) : PromptSheet(QSize(446, 178), parent) {}

QWidget* PopWindowController3::makeContentView()
{
    m_vc = new PopViewController3;
    m_vc->setDelegate(this);
    applyTexts(*m_vc);
    m_vc->loadView();
    return m_vc;
}

void PopWindowController3::submitBtnClick()
{
    answer([this] {
        if (auto* delegate = m_delegate.get())
            delegate->pop3WindowButtonOkBtnClick(num());
    });
}

void PopWindowController3::cancelBtnClick()
{
    answer();
}

}  // namespace velmora
