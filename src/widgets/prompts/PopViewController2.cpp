/*
 * Content for the two-button prompt, whose OK and Cancel titles can be replaced. A name set before
 * the view loads is stored and applied in viewDidLoad(); a name set after is applied at once. An
 * empty name keeps the layout's title either way. Clicks are forwarded to the delegate when one is
 * set.
 */
#include "widgets/prompts/PopViewController2.h"

#include <QToolButton>

namespace velmora {

PopViewController2::PopViewController2(QWidget* parent)
    : PromptView({.size = QSize(300, 150),
                  .iconTitle = true,
                  .showCancel = true,
                  .okRadius = 6,
                  .restyleRadius = 2,
                  .okTitle = QStringLiteral("确认"),
                  .cancelTitle = QStringLiteral("取消")},
                 parent)
{
}

void PopViewController2::setCancelName(const QString& cancelName)
{
    m_cancelName = cancelName;
    if (isViewLoaded() && !cancelName.isEmpty())
        setButtonTitle(cancelBtn(), cancelName);
}

void PopViewController2::setOkName(const QString& okName)
{
    m_okName = okName;
    if (isViewLoaded() && !okName.isEmpty())
        setButtonTitle(okBtn(), okName);
}

void PopViewController2::viewDidLoad()
{
    if (!m_cancelName.isEmpty())
        setButtonTitle(cancelBtn(), m_cancelName);
    if (!m_okName.isEmpty())
        setButtonTitle(okBtn(), m_okName);
}

void PopViewController2::showName()
{
    // The title is filled only for a sheet that names its icon.
    if (!imageName().isEmpty())
        PromptView::showName();
}

void PopViewController2::okClick()
{
    // With no delegate set, the click does nothing.
    if (m_delegate)
        m_delegate->submitBtnClick();
}

void PopViewController2::cancelClick()
{
    if (m_delegate)
        m_delegate->cancelBtnClick();
}

}  // namespace velmora
