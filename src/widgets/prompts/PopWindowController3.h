#pragma once

#include "widgets/prompts/PopViewController3.h"
#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptSheet.h"

namespace velmora {

// The permission sheet: title, text, Cancel and OK. Escape cancels.
class PopWindowController3 : public PromptSheet, public PopViewController3Delegate {
    Q_OBJECT
public:
    explicit PopWindowController3(QObject* parent = nullptr);

    void setDelegate(PopWindowController3Delegate* delegate) { m_delegate.set(delegate); }
    using PromptSheet::setContent;
    // Kept, never shown.
    using PromptSheet::setImageName;

    // OK: dismiss, then report pop3WindowButtonOkBtnClick(num).
    void submitBtnClick() override;
    // Cancel: dismiss without a report.
    void cancelBtnClick() override;
    void closeWin() { cancelBtnClick(); }

    PopViewController3* vc() const { return m_vc; }

protected:
    QWidget* makeContentView() override;
    void rejectRequested() override { cancelBtnClick(); }

private:
    DelegateRef<PopWindowController3Delegate> m_delegate;
    QPointer<PopViewController3> m_vc;
};

}  // namespace velmora
