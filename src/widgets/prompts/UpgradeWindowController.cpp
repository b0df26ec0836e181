/*
 * Connects the upgrade content view to the sheet base: the view reports its clicks here, and each
 * becomes the sheet's one answer. Because it is built with WhileShown, the owner's delegate hears
 * of OK before the sheet is dismissed.
 */
#include "widgets/prompts/UpgradeWindowController.h"

#include "widgets/prompts/UpgradeContent.h"

namespace velmora {

UpgradeWindowController::UpgradeWindowController(QObject* parent)
    : PromptSheet(QSize(300, 168), parent, ReportOrder::WhileShown)
{
}

void UpgradeWindowController::setContent(const QVariantMap& content)
{
    m_content = content;
    // Before the window loads, m_vc is null and makeContentView applies the stored map later.
    if (m_vc)
        m_vc->setUpgradeContent(content);
}

bool UpgradeWindowController::isForced() const
{
    return UpgradeContent::isForced(m_content);
}

QWidget* UpgradeWindowController::makeContentView()
{
    m_vc = new UpgradeViewController;
    m_vc->setDelegate(this);
    applyTexts(*m_vc);
    // After the plain texts: the version reply's description is the text shown.
    m_vc->setUpgradeContent(m_content);
    // loadView must come after the content is set, because viewDidLoad reads "force" to style
    // Cancel.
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
    // The delegate is fetched when the report runs, so a QObject delegate destroyed in the
    // meantime yields null and no call is made.
    answer([this] {
        if (auto* delegate = m_delegate.get())
            delegate->popWindowOkBtnClick(num());
    });
}

void UpgradeWindowController::cancelBtnClick()
{
    answer();
}

}  // namespace velmora
