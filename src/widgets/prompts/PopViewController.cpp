#include "widgets/prompts/PopViewController.h"

namespace velmora {

PopViewController::PopViewController(QWidget* parent)
    // The cancel-styled button has no action on this sheet, so it stays hidden.
    : PromptView({.size = QSize(300, 150),
                  .iconTitle = true,
                  .showCancel = false,
                  .okRadius = 2,
                  .restyleRadius = 6,
                  .okTitle = QStringLiteral("确认"),
                  .cancelTitle = QStringLiteral("取消")},
                 parent)
{
}

void PopViewController::okClick()
{
    if (m_delegate)
        m_delegate->submitBtnClick();
}

void PopViewController::daojishi(qint64 n)
{
    setButtonTitle(okBtn(), QStringLiteral("确认(%1)").arg(n));
}

}  // namespace velmora
