#pragma once

#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptView.h"

namespace velmora {

// Content of the one-button sheet (300 × 150): icon title, text, OK.
class PopViewController : public PromptView {
    Q_OBJECT
public:
    explicit PopViewController(QWidget* parent = nullptr);

    void setDelegate(PopViewControllerDelegate* delegate) { m_delegate = delegate; }
    // OK's action.
    void okClick();
    // Shows "确认(n)" on OK, in the normal title colour.
    void daojishi(qint64 n);

protected:
    void okClicked() override { okClick(); }

private:
    PopViewControllerDelegate* m_delegate = nullptr;
};

}  // namespace velmora
