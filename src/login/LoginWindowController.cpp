/*
 * Runs the client's first window. windowDidLoad gives the window a fixed white 750 × 525 frame,
 * places the close control and shows the page from the check-page factory. It then centres the
 * window, subscribes to upgrade notifications and registers the window with the host. okClick
 * swaps the check page for a new login page, and loginSuccess passes the exam to ExamHandOff
 * before closing this window. Two sheets open on the window, the upgrade sheet with num 1 and the
 * code prompt with num 20. popWindowOkBtnClick tells them apart by num, and only the upgrade's OK
 * sends the examinee to the download page.
 */
#include "login/LoginWindowController.h"

#include "login/CheckViewController.h"
#include "login/LoginViewController.h"
#include "platform/browser/UrlOpener.h"
#include "runtime/DeploymentConfig.h"
#include "support/logging/Log.h"
#include "widgets/WindowCloseControl.h"
#include "widgets/prompts/UpgradeWindowController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmora {

namespace {
// From the window's top and right edges to the close control.
constexpr int kCloseControlMargin = 10;
}  // namespace

LoginWindowController::LoginWindowController(ExamHandOff& handOff, platform::UrlOpener& browser,
                                             CheckPageFactory checkPage, QObject* parent)
    : BaseWindowController(parent), m_handOff(handOff), m_browser(browser), m_checkPage(std::move(checkPage))
{
}

// Each call builds a new CheckViewController wired to the given delegate. The caller's showPage
// then puts it into the window.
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
    // Close stays; the kiosk lets no window be minimised, and it has one size, so no zoom.
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowCloseButtonHint);
    QPalette white = w->palette();
    white.setColor(QPalette::Window, Qt::white);
    w->setPalette(white);
    setContentSize(QSize(kWidth, kHeight));
    w->setFixedSize(kWidth, kHeight);

    // Without a title bar in the kiosk, this is the window's close button.
    m_closeControl = makeWindowCloseControl(w);
    m_closeControl->setParent(w);
    // For example, a 32-pixel-wide control lands at x = 750 − 32 − 10 = 708, y = 10.
    m_closeControl->move(kWidth - m_closeControl->width() - kCloseControlMargin, kCloseControlMargin);
    // With an empty factory no page is shown, but the close control and centring still happen.
    if (m_checkPage)
        showPage(m_checkPage(this));
    m_closeControl->show();
    centreWindow();

    // The token keeps the subscription; each notification's object is converted to a map for the
    // upgrade sheet.
    m_upgradeObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("Notification_uploadApp"),
        [this](const Notification& notification) { uploadApp(notification.object.toMap()); }, this);

    // Alerts and permission sheets open on this window from now on.
    if (m_host)
        m_host->setWindow(w);
}

void LoginWindowController::centreWindow()
{
    QWidget* w = window();
    // Before the window is on a screen, the primary screen is used. With no screen at all, the
    // window is left where it is.
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // For example, available 1920 × 1040 at the origin has centre (959, 519), which gives a
    // top-left of (584, 257) (525 / 2 is 262).
    w->move(area.center() - QPoint(kWidth / 2, kHeight / 2));
}

void LoginWindowController::showPage(QWidget* page)
{
    setContentView(page);
    // The new page is added after the close control, so without raise it would cover the control.
    m_closeControl->raise();
}

void LoginWindowController::okClick()
{
    auto* page = new LoginViewController;
    page->setDelegate(this);
    // The check page is released; it is not shown again.
    showPage(page);
}

void LoginWindowController::exitedClick()
{
    if (m_host)
        m_host->terminate();
    else
        QCoreApplication::quit();
}

void LoginWindowController::loginSuccess(std::shared_ptr<ExamBaseModel> exam)
{
    // The exam is handed off before the window is hidden.
    m_handOff.openDeviceCheck(std::move(exam));
    // Hidden, not closed: the window and its controller stay for the rest of the run.
    close();
}

void LoginWindowController::uploadApp(const QVariantMap& model)
{
    // The reply is kept so model() can return it after the sheet opens.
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
    // The code prompt would close an exam entry page, but none is ever attached to this window.
    if (num == kCodePromptNum)
        return;
    // Any num other than the code prompt's, the upgrade's 1 included, leads here.
    exitApplication();
}

// Known codes get their own title and icon. Any other code gets the general title with known set
// to false.
LoginWindowController::CodePromptTitle LoginWindowController::codePromptTitle(qint64 code)
{
    const QString tips = QStringLiteral("tips");
    switch (code) {
    case 1:
        return {QStringLiteral("禁止模拟"), QStringLiteral("tip_error")};
    case 20010:
        return {QStringLiteral("模拟未开始"), tips};
    case 20020:
        return {QStringLiteral("模拟中断"), tips};
    case 20030:
        return {QStringLiteral("考试未开始"), tips};
    case 20040:
        return {QStringLiteral("您已迟到"), QStringLiteral("tip_warn")};
    case 20050:
        return {QStringLiteral("考试结束"), tips};
    case 20052:
        return {QStringLiteral("超出模拟次数"), tips};
    case 20060:
        return {QStringLiteral("邀请码过期"), tips};
    case 20070:
        return {QStringLiteral("模拟考试结束"), tips};
    default:
        return {QStringLiteral("提示"), tips, false};
    }
}

void LoginWindowController::openPopController(qint64 code, const QString& content)
{
    const CodePromptTitle title = codePromptTitle(code);
    auto* sheet = new PopWindowController;
    sheet->setDelegate(this);
    sheet->setName(title.name);
    sheet->setImageName(title.imageName);
    // For example, code 20060 with empty text keeps the empty text, while an unknown code such as
    // 42 with empty text shows the fallback.
    sheet->setContent(title.known || !content.isEmpty() ? content : QStringLiteral("系统异常"));
    sheet->setColor(QStringLiteral("165DFF"));
    sheet->setNum(kCodePromptNum);
    m_codePrompt = sheet;
    sheet->beginSheet(window());
}

void LoginWindowController::openCustomService(const QVariant& object)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("open_custom_server_page"), object);
}

void LoginWindowController::exitApplication()
{
    const QUrl page = downloadPageUrl(DeploymentConfig::current().downloadHost);
    // Without a usable host, only a warning is logged, but the window still closes.
    if (page.isEmpty())
        VLOG_WARN(QStringLiteral("no download host configured; the download page cannot be opened"));
    else
        m_browser.openUrl(page);
    close();
}

QUrl LoginWindowController::downloadPageUrl(const QString& downloadHost)
{
    // Surrounding whitespace is dropped; an empty or blank host yields an empty URL.
    QString base = downloadHost.trimmed();
    if (base.isEmpty())
        return {};
    if (!base.contains(QStringLiteral("://")))
        base.prepend(QStringLiteral("https://"));
    QUrl url(base);
    // An unparsable value, or one with no host, yields an empty URL.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // Whatever scheme, path, query or fragment the setting had is replaced. Only the host and port
    // survive.
    url.setScheme(QStringLiteral("https"));
    url.setPath(QStringLiteral("/guid/download.html"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

}  // namespace velmora
