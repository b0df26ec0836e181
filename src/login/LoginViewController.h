#pragma once

#include "login/LoginFlow.h"
#include "login/LoginViewControllerDelegate.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace velmora {

class LoginFieldBox;
class ThreeStateButton;

// The login page: login name, invitation code, the remember box and the login button. The login
// itself runs in LoginFlow; the page feeds it the entries and keeps its looks.
class LoginViewController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 750;
    static constexpr int kHeight = 525;

    explicit LoginViewController(QWidget* parent = nullptr);

    void setDelegate(LoginViewControllerDelegate* delegate) { m_delegate = delegate; }

    // The login button's action; also Return in either field.
    void loginClick();
    // The remember box's action: it only notes its state; the box is read at login time.
    void checkBtnClick();

    std::shared_ptr<ExamBaseModel> examModel() const { return m_flow->examModel(); }
    const LoginFlow& flow() const { return *m_flow; }

    // Elements, named as the layout names them.
    QLineEdit* phoneText() const { return m_phoneText; }
    QLineEdit* yqmText() const { return m_yqmText; }
    LoginFieldBox* phoneView() const { return m_phoneView; }
    LoginFieldBox* yqmView() const { return m_yqmView; }
    ThreeStateButton* loginBtn() const { return m_loginBtn; }
    QCheckBox* autoTjMicVolumnBtn() const { return m_rememberBox; }
    QLabel* levelLabel() const { return m_levelLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void styleLoginButton();
    void prefill();
    void controlTextDidChange(QLineEdit* field);
    LoginFieldBox* addField(int top, const QString& placeholder, const char* name, QLineEdit** field);
    LoginFlow::Entries entries() const;
    void handOver(std::shared_ptr<ExamBaseModel> exam);

    LoginViewControllerDelegate* m_delegate = nullptr;
    LoginFlow* m_flow = nullptr;
    QLineEdit* m_phoneText = nullptr;
    QLineEdit* m_yqmText = nullptr;
    LoginFieldBox* m_phoneView = nullptr;
    LoginFieldBox* m_yqmView = nullptr;
    ThreeStateButton* m_loginBtn = nullptr;
    QCheckBox* m_rememberBox = nullptr;
    QLabel* m_levelLabel = nullptr;
};

}  // namespace velmora
