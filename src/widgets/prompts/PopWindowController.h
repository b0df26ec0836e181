#pragma once

#include "widgets/prompts/PopViewController.h"
#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptSheet.h"

namespace velmora {

// The one-button sheet: warnings and the fatal alerts with their exit countdown. It has no way to
// decline, so Escape and the window manager's close leave it up.
class PopWindowController : public PromptSheet, public PopViewControllerDelegate {
    Q_OBJECT
public:
    explicit PopWindowController(QObject* parent = nullptr);

    void setDelegate(PopWindowControllerDelegate* delegate) { m_delegate.set(delegate); }
    using PromptSheet::content;
    using PromptSheet::setContent;
    using PromptSheet::setImageName;

    // OK: dismiss, then report popWindowOkBtnClick(num).
    void submitBtnClick() override;
    // Dismiss without a report.
    void cancelBtnClick();
    // Owners take the sheet away without an answer.
    void closeWin() { cancelBtnClick(); }
    // Shows "确认(n)" on OK.
    void daojishi(qint64 n);

    // The content view; null until the window has loaded.
    PopViewController* vc() const { return m_vc; }

protected:
    QWidget* makeContentView() override;

private:
    DelegateRef<PopWindowControllerDelegate> m_delegate;
    QPointer<PopViewController> m_vc;
};

}  // namespace velmora
