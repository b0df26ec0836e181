#pragma once

#include "login/AgreementPage.h"
#include "login/SettingAgreeViewControllerDelegate.h"

#include <QJsonObject>

namespace velmora {

struct ExamBasePapersModel;

// The exam pledge: the exam's pledge text, the agree box and next, which reports the accepted
// pledge to the gateway and goes on only when the gateway accepts. Next ignores presses while its
// report is under way and after the acceptance.
class SettingAgreeViewController final : public AgreementPage {
    Q_OBJECT
public:
    explicit SettingAgreeViewController(QWidget* parent = nullptr);

    void setDelegate(SettingAgreeViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setPaperModel(std::shared_ptr<ExamBasePapersModel> paper) { m_paperModel = std::move(paper); }

    void nextClick() override;
    void lastClick() override;

    bool isReporting() const { return m_reporting; }

protected:
    QString contentHtml() const override;
    bool nextStartsEnabled() const override { return false; }

private:
    void sendReport(const QString& t);
    void reportAnswered(const QJsonObject& reply);

    SettingAgreeViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<ExamBasePapersModel> m_paperModel;
    bool m_reporting = false;
    bool m_accepted = false;
};

}  // namespace velmora
