#pragma once

#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptSheet.h"
#include "widgets/prompts/UpgradeViewController.h"

#include <QVariantMap>

namespace velmora {

// The upgrade sheet. Its content is the version reply's data; with "force" 1 Cancel is disabled
// and neither Escape nor the window manager's close dismiss it. It reports while still shown.
class UpgradeWindowController : public PromptSheet, public UpgradeViewControllerDelegate {
    Q_OBJECT
public:
    explicit UpgradeWindowController(QObject* parent = nullptr);

    void setDelegate(UpgradeWindowControllerDelegate* delegate) { m_delegate.set(delegate); }
    // Takes the place of the plain-text content of the other sheets.
    void setContent(const QVariantMap& content);

    // OK: report popWindowOkBtnClick(num), then dismiss.
    void submitBtnClick() override;
    // Cancel: dismiss without a report.
    void cancelBtnClick() override;

    bool isForced() const;
    UpgradeViewController* vc() const { return m_vc; }

protected:
    QWidget* makeContentView() override;
    void rejectRequested() override;

private:
    DelegateRef<UpgradeWindowControllerDelegate> m_delegate;
    QPointer<UpgradeViewController> m_vc;
    QVariantMap m_content;
};

}  // namespace velmora
