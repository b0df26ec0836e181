#include "login/LoginWindowController.h"

#include "app/AppDelegate.h"
#include "login/CheckViewController.h"
#include "login/LoginViewController.h"
#include "platform/browser/UrlOpener.h"
#include "runtime/DeploymentConfig.h"
#include "support/logging/Log.h"
#include "widgets/prompts/UpgradeWindowController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmora {

LoginWindowController::LoginWindowController(ExamHandOff& handOff, platform::UrlOpener& browser,
                                             CheckPageFactory checkPage, QObject* parent)
    : BaseWindowController(parent), m_handOff(handOff), m_browser(browser), m_checkPage(std::move(checkPage))
{
}

LoginWindowController::CheckPageFactory LoginWindowController::environmentCheckPage()
{
    return [](CheckViewControllerDelegate* delegate) {
        auto* page = new CheckViewController;
        page->setDelegate(delegate);
        return static_cast<QWidget*>(page);
    };
}

void LoginWindowController::windowDidLoad()
{
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QString());
    // Close and minimise stay; the window has one size, so no zoom.
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowCloseButtonHint);
    QPalette white = w->palette();
    white.setColor(QPalette::Window, Qt::white);
    w->setPalette(white);
    setContentSize(QSize(kWidth, kHeight));
    w->setFixedSize(kWidth, kHeight);

    if (m_checkPage)
        setContentView(m_checkPage(this));
    centreWindow();

    m_upgradeObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("Notification_uploadApp"),
        [this](const Notification& notification) { uploadApp(notification.object.toMap()); }, this);

    // Alerts and permission sheets open on this window from now on.
    if (AppDelegate* delegate = AppDelegate::shared())
        delegate->setWindow(w);
}

void LoginWindowController::centreWindow()
{
    QWidget* w = window();
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(kWidth / 2, kHeight / 2));
}

void LoginWindowController::okClick()
{
    auto* page = new LoginViewController;
    page->setDelegate(this);
    // The check page is released; it is not shown again.
    setContentView(page);
}

void LoginWindowController::exitedClick()
{
    if (AppDelegate* delegate = AppDelegate::shared())
        delegate->terminate();
    else
        QCoreApplication::quit();
}

void LoginWindowController::loginSuccess(std::shared_ptr<ExamBaseModel> exam)
{
    m_handOff.openDeviceCheck(std::move(exam));
    // Hidden, not closed: the window and its controller stay for the rest of the run.
    close();
}

void LoginWindowController::uploadApp(const QVariantMap& model)
{
    m_model = model;
    auto* sheet = new UpgradeWindowController;
    sheet->setDelegate(this);
    sheet->setName(model.value(QStringLiteral("upgradeDesc")).toString());
    sheet->setContent(model);
    sheet->setColor(QStringLiteral("2985E6"));
    sheet->setNum(kUpgradeNum);
    m_upgradeSheet = sheet;
    sheet->beginSheet(window());
}

void LoginWindowController::popWindowOkBtnClick(qint64 num)
{
    if (num == kUpgradeNum)
        exitApplication();
}

void LoginWindowController::exitApplication()
{
    const QUrl page = downloadPageUrl(DeploymentConfig::current().downloadHost);
    if (page.isEmpty())
        VLOG_WARN(QStringLiteral("no download host configured; the download page cannot be opened"));
    else
        m_browser.openUrl(page);
    close();
}

QUrl LoginWindowController::downloadPageUrl(const QString& downloadHost)
{
    QString base = downloadHost.trimmed();
    if (base.isEmpty())
        return {};
    if (!base.contains(QStringLiteral("://")))
        base.prepend(QStringLiteral("https://"));
    QUrl url(base);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    url.setScheme(QStringLiteral("https"));
    url.setPath(QStringLiteral("/guid/download.html"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

}  // namespace velmora
