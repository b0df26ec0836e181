#pragma once

#include "login/AgreementPage.h"
#include "login/SettingNoticeViewControllerDelegate.h"

namespace velmora {

// The exam notice: the last formal paper's notice, the agree box and next (open from the start).
class SettingNoticeViewController final : public AgreementPage {
    Q_OBJECT
public:
    explicit SettingNoticeViewController(QWidget* parent = nullptr);

    void setDelegate(SettingNoticeViewControllerDelegate* delegate) { m_delegate = delegate; }

    void nextClick() override;
    void lastClick() override;

protected:
    QString contentHtml() const override;
    bool nextStartsEnabled() const override { return true; }

private:
    SettingNoticeViewControllerDelegate* m_delegate = nullptr;
};

}  // namespace velmora
