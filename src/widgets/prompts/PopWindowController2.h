#pragma once

#include "widgets/prompts/PopViewController2.h"
#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptSheet.h"

namespace velmora {

// The two-button sheet: confirmations with button titles of the owner's choice. Escape cancels.
class PopWindowController2 : public PromptSheet, public PopViewController2Delegate {
    Q_OBJECT
public:
    explicit PopWindowController2(QObject* parent = nullptr);

    void setDelegate(PopWindowController2Delegate* delegate) { m_delegate.set(delegate); }
    using PromptSheet::setContent;
    using PromptSheet::setImageName;
    void setCancelName(const QString& cancelName);
    void setOkName(const QString& okName);

    // OK: dismiss, then 0.5 s later report popWindowTwoButtonOkBtnClick(num).
    void submitBtnClick() override;
    // Cancel: dismiss and report popWindowTwoButtonCancelBtnClick(num) at once.
    void cancelBtnClick() override;

    PopViewController2* vc() const { return m_vc; }

protected:
    QWidget* makeContentView() override;
    void rejectRequested() override { cancelBtnClick(); }

private:
    DelegateRef<PopWindowController2Delegate> m_delegate;
    QPointer<PopViewController2> m_vc;
    QString m_cancelName;
    QString m_okName;
};

}  // namespace velmora
