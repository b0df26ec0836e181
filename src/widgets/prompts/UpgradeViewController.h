#pragma once

#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptView.h"

#include <QVariantMap>

namespace velmora {

// Content of the upgrade sheet (300 × 168): text title, the new version's description, Cancel
// (disabled for a forced upgrade) and OK.
class UpgradeViewController : public PromptView {
    Q_OBJECT
public:
    explicit UpgradeViewController(QWidget* parent = nullptr);

    void setDelegate(UpgradeViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The version reply's data: "upgradeDesc" and "force".
    void setUpgradeContent(const QVariantMap& content);
    QVariantMap upgradeContent() const { return m_upgradeContent; }

    void okClick();
    void cancelClick();

protected:
    void okClicked() override { okClick(); }
    void cancelClicked() override { cancelClick(); }
    void viewDidLoad() override;

private:
    UpgradeViewControllerDelegate* m_delegate = nullptr;
    QVariantMap m_upgradeContent;
};

}  // namespace velmora
