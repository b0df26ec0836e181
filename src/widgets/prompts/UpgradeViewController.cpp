/*
 * Sets up the upgrade sheet's content view and forwards its button clicks to a delegate. The
 * description text comes from setUpgradeContent. Whether Cancel is disabled is decided once, in
 * viewDidLoad, from the content held at load time.
 */
#include "widgets/prompts/UpgradeViewController.h"

#include "widgets/ThreeStateButton.h"
#include "widgets/prompts/PromptButtons.h"
#include "widgets/prompts/UpgradeContent.h"

namespace velmora {

UpgradeViewController::UpgradeViewController(QWidget* parent)
    : PromptView({.size = QSize(300, 168),
                  .iconTitle = false,
                  .showCancel = true,
                  .okRadius = 2,
                  .restyleRadius = 2,
                  .okTitle = QStringLiteral("立即更新"),
                  .cancelTitle = QStringLiteral("取消")},
                 parent)
{
}

void UpgradeViewController::setUpgradeContent(const QVariantMap& content)
{
    m_upgradeContent = content;
    // On a loaded view only the text changes; its size and the Cancel button stay.
    setContent(UpgradeContent::description(content));
}

void UpgradeViewController::viewDidLoad()
{
    // Runs after loadView's own styling and overrides the standard Cancel look; placeContent(true)
    // shrinks the text label to its wrapped height.
    PromptButtons::styleUpgradeCancel(*cancelBtn(), UpgradeContent::isForced(m_upgradeContent));
    placeContent(true);
}

void UpgradeViewController::okClick()
{
    // Without a delegate, a click does nothing.
    if (m_delegate)
        m_delegate->submitBtnClick();
}

void UpgradeViewController::cancelClick()
{
    if (m_delegate)
        m_delegate->cancelBtnClick();
}

}  // namespace velmora
