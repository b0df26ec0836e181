/*
 * Runs the device-check window. openDeviceCheck takes one exam, shows and centres the window and
 * has the opener prepare the exam window; windowDidLoad builds a fixed-size white window around
 * MainCheckViewController and observes two notifications that show or hide a download panel.
 * nextIntoInterviewMain hands over to the exam window only once and closes this window from the
 * opener's callback. The panel m_pa is a parentless top-level widget, built on first use, reused
 * afterwards and deleted in the destructor.
 */
#include "login/FirstCheckWindowController.h"

#include "login/DownloadViewController.h"
#include "login/MainCheckViewController.h"
#include "support/logging/Log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmora {

namespace {

void centre(QWidget* w)
{
    // Falls back to the primary screen; with no screen at all the widget stays where it is. On a
    // 1920×1080 available area at the origin, a 640×480 window moves to (960,540) − (320,240) =
    // (640,300).
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen)
        w->move(screen->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

FirstCheckWindowController::FirstCheckWindowController(ExamWindowOpener& examWindow, QObject* parent)
    : BaseWindowController(parent), m_examWindow(examWindow)
{
}

FirstCheckWindowController::~FirstCheckWindowController()
{
    // The panel has no parent, so Qt would not delete it with this controller.
    delete m_pa;
}

MainCheckViewController* FirstCheckWindowController::mainVC() const
{
    return m_mainVC;
}

void FirstCheckWindowController::openDeviceCheck(std::shared_ptr<ExamBaseModel> exam)
{
    if (!exam) {
        VLOG_WARN(QStringLiteral("device check: no exam handed over"));
        return;
    }
    // A held exam model means a check is already under way.
    if (m_examModel) {
        VLOG_WARN(QStringLiteral("device check: already under way; a second exam is ignored"));
        return;
    }
    // Set before the window loads: the wizard starts with it.
    m_examModel = std::move(exam);
    showWindow();
    centre(window());
    // Asked only after this window is shown, so the exam window gets ready behind it.
    m_examWindow.prepareExamWindow();
}

void FirstCheckWindowController::windowDidLoad()
{
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QString());
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowCloseButtonHint);
    setMovableByWindowBackground(true);
    QPalette white = w->palette();
    white.setColor(QPalette::Window, Qt::white);
    w->setPalette(white);
    setContentSize(QSize(MainCheckViewController::kWidth, MainCheckViewController::kHeight));
    // Fixed at the content size, so the examinee cannot resize the wizard.
    w->setFixedSize(MainCheckViewController::kWidth, MainCheckViewController::kHeight);

    auto* wizard = new MainCheckViewController;
    wizard->setDelegate(this);
    wizard->setExamModel(m_examModel);
    m_mainVC = wizard;
    setContentView(wizard);
    // Called after the delegate, model and content view are set, because the wizard starts from
    // them.
    wizard->viewDidLoad();

    if (m_host)
        m_host->setWindow(w);

    NotificationCenter& centre = NotificationCenter::defaultCenter();
    // The tokens are kept in members; the lambdas call back into this controller.
    m_openObserver = centre.addObserver(
        QStringLiteral("openChuangkou"), [this](const Notification& n) { openChuangkou(n.userInfo); }, this);
    m_closeObserver = centre.addObserver(
        QStringLiteral("user_close_jiankao_tc"), [this](const Notification&) { user_close_jiankao_tc(); }, this);
}

void FirstCheckWindowController::nextIntoInterviewMain(std::shared_ptr<TRTCModel> room,
                                                       std::shared_ptr<ExamBasePapersModel> paper)
{
    // A repeated request would open a second exam window.
    if (m_handedOver) {
        VLOG_INFO(QStringLiteral("device check: exam window already opened; repeat ignored"));
        return;
    }
    m_handedOver = true;
    // This window stays until the exam window shows, so the screen never stands empty between them.
    m_examWindow.openExamWindow(m_examModel, std::move(paper), std::move(room),
                                [self = QPointer<FirstCheckWindowController>(this)] {
                                    if (self)
                                        self->close();
                                });
}

void FirstCheckWindowController::openCustomService(const QVariant& object)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("open_custom_server_page"), object);
}

void FirstCheckWindowController::openChuangkou(const QVariantMap& urls)
{
    if (!m_pa) {
        // No parent, so the panel is its own top-level window.
        auto* panel = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        panel->setWindowTitle(QStringLiteral("下载第二视角APP"));
        panel->setAutoFillBackground(true);
        QPalette white = panel->palette();
        white.setColor(QPalette::Window, Qt::white);
        panel->setPalette(white);
        panel->setFixedSize(kPanelSize);
        auto* content = new DownloadViewController(panel);
        content->setGeometry(0, 0, kPanelSize.width(), 387);
        content->setObjectName(QStringLiteral("downloadView"));
        m_pa = panel;
    }
    // Looked up on every call, so the URLs are refreshed each time the panel opens; a missing key
    // gives an empty string.
    if (auto* content = m_pa->findChild<DownloadViewController*>())
        content->setEwm(urls.value(QStringLiteral("androidUrl")).toString(), urls.value(QStringLiteral("iosUrl")).toString());
    m_pa->show();
    m_pa->raise();
    // Centred after show, when the panel's size and screen are known.
    centre(m_pa);
}

void FirstCheckWindowController::user_close_jiankao_tc()
{
    // Hidden rather than deleted, so the next openChuangkou reuses the same panel.
    if (m_pa)
        m_pa->hide();
}

}  // namespace velmora
