/*
 * A two-button sheet whose button names are stored here and passed to the content whenever it
 * exists. Cancel answers at once with a report; OK dismisses at once and reports half a second
 * later.
 */
#include "widgets/prompts/PopWindowController2.h"

#include "runtime/Scheduler.h"

namespace velmora {

PopWindowController2::PopWindowController2(QObject* parent) : PromptSheet(QSize(300, 150), parent) {}

void PopWindowController2::setCancelName(const QString& cancelName)
{
    m_cancelName = cancelName;
    if (m_vc)
        m_vc->setCancelName(cancelName);
}

void PopWindowController2::setOkName(const QString& okName)
{
    m_okName = okName;
    if (m_vc)
        m_vc->setOkName(okName);
}

// Names set before the content existed are passed on here, ahead of loadView().
QWidget* PopWindowController2::makeContentView()
{
    m_vc = new PopViewController2;
    m_vc->setDelegate(this);
    applyTexts(*m_vc);
    if (!m_cancelName.isEmpty())
        m_vc->setCancelName(m_cancelName);
    if (!m_okName.isEmpty())
        m_vc->setOkName(m_okName);
    m_vc->loadView();
    return m_vc;
}

void PopWindowController2::submitBtnClick()
{
    // Once the sheet is dismissed, a further OK returns here without scheduling another report.
    if (isDismissed())
        return;
    dismiss();
    // The sheet stays alive until its delayed answer is out, so this path cannot use answer().
    Scheduler::shared().after(std::chrono::milliseconds(500), this, [this] {
        if (auto* delegate = m_delegate.get())
            delegate->popWindowTwoButtonOkBtnClick(num());
        release();
    });
}

void PopWindowController2::cancelBtnClick()
{
    answer([this] {
        if (auto* delegate = m_delegate.get())
            delegate->popWindowTwoButtonCancelBtnClick(num());
    });
}

}  // namespace velmora
