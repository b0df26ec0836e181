#pragma once

#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptView.h"

namespace velmora {

// Content of the two-button sheet (300 × 150): icon title, text, Cancel and OK with titles of the
// owner's choice.
class PopViewController2 : public PromptView {
    Q_OBJECT
public:
    explicit PopViewController2(QWidget* parent = nullptr);

    void setDelegate(PopViewController2Delegate* delegate) { m_delegate = delegate; }
    // Empty keeps the layout's title.
    void setCancelName(const QString& cancelName);
    void setOkName(const QString& okName);

    void okClick();
    void cancelClick();

protected:
    void okClicked() override { okClick(); }
    void cancelClicked() override { cancelClick(); }
    void showName() override;
    void viewDidLoad() override;

private:
    PopViewController2Delegate* m_delegate = nullptr;
    QString m_cancelName;
    QString m_okName;
};

}  // namespace velmora
