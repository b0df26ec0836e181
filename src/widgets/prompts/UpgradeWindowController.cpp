#include "widgets/prompts/UpgradeWindowController.h"

#include "runtime/NotificationCenter.h"
#include "widgets/prompts/UpgradeContent.h"

namespace velmora {

UpgradeWindowController::UpgradeWindowController(QObject* parent) : PromptSheet(QSize(300, 168), parent) {}

void UpgradeWindowController::setName(const QString& name)
{
    m_name = name;
    if (m_vc)
        m_vc->setName(name);
}

void UpgradeWindowController::setContent(const QVariantMap& content)
{
    m_content = content;
    if (m_vc)
        m_vc->setUpgradeContent(content);
}

void UpgradeWindowController::setColor(const QString& color)
{
    m_color = color;
    if (m_vc)
        m_vc->setColor(color);
}

bool UpgradeWindowController::isForced() const
{
    return UpgradeContent::isForced(m_content);
}

QWidget* UpgradeWindowController::makeContentView()
{
    m_vc = new UpgradeViewController;
    m_vc->setDelegate(this);
    m_vc->setName(m_name);
    m_vc->setUpgradeContent(m_content);
    m_vc->setColor(m_color);
    m_vc->loadView();
    return m_vc;
}

void UpgradeWindowController::rejectRequested()
{
    // A compulsory upgrade cannot be waved away.
    if (!isForced())
        cancelBtnClick();
}

void UpgradeWindowController::submitBtnClick()
{
    if (isDismissed())
        return;
    if (auto* delegate = m_delegate.get())
        delegate->popWindowOkBtnClick(num());
    dismiss();
    release();
}

void UpgradeWindowController::cancelBtnClick()
{
    if (isDismissed())
        return;
    dismiss();
    release();
}

void UpgradeWindowController::closeClick()
{
    if (isDismissed())
        return;
    NotificationCenter::defaultCenter().post(QStringLiteral("close_chat_window"));
    dismiss();
    release();
}

}  // namespace velmora
