#pragma once

#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/PromptView.h"

namespace velmora {

// Content of the permission sheet (446 × 178): text title, text, Cancel and OK. The icon name is
// kept but not shown.
class PopViewController3 : public PromptView {
    Q_OBJECT
public:
    explicit PopViewController3(QWidget* parent = nullptr);

    void setDelegate(PopViewController3Delegate* delegate) { m_delegate = delegate; }
    void okClick();
    void cancelClick();

protected:
    void okClicked() override { okClick(); }
    void cancelClicked() override { cancelClick(); }

private:
    PopViewController3Delegate* m_delegate = nullptr;
};

}  // namespace velmora
