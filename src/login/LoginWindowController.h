#pragma once

#include "login/CheckViewControllerDelegate.h"
#include "login/ExamHandOff.h"
#include "login/LoginViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "widgets/BaseWindowController.h"
#include "widgets/prompts/PromptDelegates.h"
#include "widgets/prompts/UpgradeWindowController.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace velmora {

namespace platform {
class UrlOpener;
}


// The first window of the client: the environment check page, then the login page. After the
// login it hands the exam to the device-check window and hides; it is never closed by the flow.
// At any time it answers a newer client version with the upgrade sheet.
class LoginWindowController final : public BaseWindowController,
                                    public CheckViewControllerDelegate,
                                    public LoginViewControllerDelegate,
                                    public UpgradeWindowControllerDelegate {
    Q_OBJECT
public:
    // Builds the first page with the window as its delegate.
    using CheckPageFactory = std::function<QWidget*(CheckViewControllerDelegate*)>;

    static constexpr int kWidth = 750;
    static constexpr int kHeight = 525;
    static constexpr qint64 kUpgradeNum = 1;

    // The environment check page.
    static CheckPageFactory environmentCheckPage();

    // The hand-off and the browser outlive the window controller.
    LoginWindowController(ExamHandOff& handOff, platform::UrlOpener& browser,
                          CheckPageFactory checkPage = environmentCheckPage(), QObject* parent = nullptr);

    // CheckViewControllerDelegate: the join button leads to the login page; the exit button quits.
    void okClick() override;
    void exitedClick() override;
    // LoginViewControllerDelegate: the device-check window takes over.
    void loginSuccess(std::shared_ptr<ExamBaseModel> exam) override;
    // The upgrade sheet's OK (num 1).
    void popWindowOkBtnClick(qint64 num) override;

    // The upgrade sheet for the data of the version reply.
    void uploadApp(const QVariantMap& model);
    // Sends the examinee to the download page and hides the window; the client keeps running.
    void exitApplication();

    QVariantMap model() const { return m_model; }
    UpgradeWindowController* upgradeSheet() const { return m_upgradeSheet; }

    // The download page on the configured download host, always over HTTPS; empty without a host.
    static QUrl downloadPageUrl(const QString& downloadHost);

protected:
    void windowDidLoad() override;

private:
    void centreWindow();

    ExamHandOff& m_handOff;
    platform::UrlOpener& m_browser;
    CheckPageFactory m_checkPage;
    QVariantMap m_model;
    QPointer<UpgradeWindowController> m_upgradeSheet;
    ObserverToken m_upgradeObserver;
};

}  // namespace velmora
