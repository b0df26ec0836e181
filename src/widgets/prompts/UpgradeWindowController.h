#pragma once

#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptSheet.h"
#include "widgets/prompts/UpgradeViewController.h"

#include <QVariantMap>

namespace velmora {

// The upgrade sheet. Its content is the version reply's data; with "force" 1 Cancel is disabled
// and neither Escape nor the window manager's close dismiss it.
class UpgradeWindowController : public PromptSheet, public UpgradeViewControllerDelegate {
    Q_OBJECT
public:
    explicit UpgradeWindowController(QObject* parent = nullptr);

    void setDelegate(UpgradeWindowControllerDelegate* delegate) { m_delegate.set(delegate); }
    void setName(const QString& name);
    void setContent(const QVariantMap& content);
    void setColor(const QString& color);

    // OK: report popWindowOkBtnClick(num), then dismiss.
    void submitBtnClick() override;
    // Cancel: dismiss without a report.
    void cancelBtnClick() override;
    // The sheet's own close control: post "close_chat_window", then dismiss.
    void closeClick();

    bool isForced() const;
    UpgradeViewController* vc() const { return m_vc; }

protected:
    QWidget* makeContentView() override;
    void rejectRequested() override;

private:
    DelegateRef<UpgradeWindowControllerDelegate> m_delegate;
    QPointer<UpgradeViewController> m_vc;
    QString m_name;
    QVariantMap m_content;
    QString m_color;
};

}  // namespace velmora
