#pragma once

#include "login/CheckViewControllerDelegate.h"
#include "login/ExamHandOff.h"
#include "login/FlowWindowHost.h"
#include "login/LoginViewControllerDelegate.h"
#include "runtime/NotificationCenter.h"
#include "widgets/BaseWindowController.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/prompts/PopWindowController.h"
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
// At any time it answers a newer client version with the upgrade sheet. Its close control closes
// it, the client's last window, so the client quits.
class LoginWindowController final : public BaseWindowController,
                                    public CheckViewControllerDelegate,
                                    public LoginViewControllerDelegate,
                                    public UpgradeWindowControllerDelegate,
                                    public PopWindowControllerDelegate {
    Q_OBJECT
public:
    // Builds the first page with the window as its delegate.
    using CheckPageFactory = std::function<QWidget*(CheckViewControllerDelegate*)>;

    static constexpr int kWidth = 750;
    static constexpr int kHeight = 525;
    static constexpr qint64 kUpgradeNum = 1;
    static constexpr qint64 kCodePromptNum = 20;

    // The environment check page.
    static CheckPageFactory environmentCheckPage();

    // The hand-off and the browser outlive the window controller.
    LoginWindowController(ExamHandOff& handOff, platform::UrlOpener& browser,
                          CheckPageFactory checkPage = environmentCheckPage(), QObject* parent = nullptr);

    // The host the window registers with when it loads (not owned; it outlives the window).
    void setHost(FlowWindowHost* host) { m_host = host; }
    FlowWindowHost* host() const { return m_host; }

    // CheckViewControllerDelegate: the join button leads to the login page; the exit button quits.
    void okClick() override;
    void exitedClick() override;
    // LoginViewControllerDelegate: the device-check window takes over.
    void loginSuccess(std::shared_ptr<ExamBaseModel> exam) override;
    // OK of a sheet on this window: the code prompt (num 20) only closes; any other num is the
    // upgrade sheet's and sends to the download page.
    void popWindowOkBtnClick(qint64 num) override;

    // The upgrade sheet for the data of the version reply.
    void uploadApp(const QVariantMap& model);
    // Sends the examinee to the download page and hides the window; the client keeps running.
    void exitApplication();

    // A one-button prompt titled after a gateway code, with the given text.
    void openPopController(qint64 code, const QString& content);
    // Hands the object to the customer-service page ("open_custom_server_page").
    void openCustomService(const QVariant& object);

    // Title and icon of the code prompt.
    struct CodePromptTitle {
        QString name;
        QString imageName;
        bool known = true;  // false: the general title, whose text falls back to "系统异常"
    };
    static CodePromptTitle codePromptTitle(qint64 code);

    QVariantMap model() const { return m_model; }
    UpgradeWindowController* upgradeSheet() const { return m_upgradeSheet; }
    PopWindowController* codePrompt() const { return m_codePrompt; }
    // The window's close button, drawn over the pages: the kiosk takes the title bar away.
    ThreeStateButton* closeControl() const { return m_closeControl; }

    // The download page on the configured download host, always over HTTPS; empty without a host.
    static QUrl downloadPageUrl(const QString& downloadHost);

protected:
    void windowDidLoad() override;

private:
    void centreWindow();
    // Puts the page in and keeps the close control over it.
    void showPage(QWidget* page);

    ExamHandOff& m_handOff;
    platform::UrlOpener& m_browser;
    FlowWindowHost* m_host = nullptr;
    CheckPageFactory m_checkPage;
    QVariantMap m_model;
    QPointer<UpgradeWindowController> m_upgradeSheet;
    QPointer<PopWindowController> m_codePrompt;
    QPointer<ThreeStateButton> m_closeControl;
    ObserverToken m_upgradeObserver;
};

}  // namespace velmora
