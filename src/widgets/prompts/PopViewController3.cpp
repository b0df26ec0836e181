/*
 * Content for the permission prompt: a 446×178 view with a text title, Cancel and OK, with each
 * click forwarded to the delegate if one is set.
 */
#include "widgets/prompts/PopViewController3.h"

namespace velmora {

PopViewController3::PopViewController3(QWidget* parent)
    : PromptView({.size = QSize(446, 178),
                  .iconTitle = false,
                  .showCancel = true,
                  .okRadius = 6,
                  .restyleRadius = 6,
                  .okTitle = QStringLiteral("确认"),
                  .cancelTitle = QStringLiteral("取消")},
                 parent)
{
}

void PopViewController3::okClick()
{
    if (m_delegate)
        m_delegate->submitBtnClick();
}

void PopViewController3::cancelClick()
{
    if (m_delegate)
        m_delegate->cancelBtnClick();
}

}  // namespace velmora
