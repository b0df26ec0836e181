/*
 * Runs the full-screen exam window: a widget that turns every close into a confirmation sheet, the
 * exam page set into it after a delay, and the prompt sheets the page asks for. windowDidLoad
 * sizes the window, makes the page's web view early and schedules setUp, which builds the page and
 * emits pageIn. The page's delegate calls set the closed flag and type number that exitSheetFor
 * turns into the exit sheet. Sheet answers come back by number; those that exit end in quit, which
 * gives back the display hold and closes or relaunches through the host.
 */
#include "exam/InterviewMainWindowController.h"

#include "exam/ExamHost.h"
#include "exam/ExamWebView.h"
#include "exam/ExamWebViewModule.h"
#include "exam/ExitSheets.h"
#include "exam/InterviewViewController.h"
#include "platform/displaysleep/DisplaySleep.h"
#include "runtime/Executor.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/WindowCloseControl.h"
#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/PopWindowController2.h"
#include "widgets/prompts/PopWindowController3.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QResizeEvent>
#include <QWidget>

namespace velmora {

namespace {

// The exam window: hands close attempts and resizes to its controller.
class ExamWindow final : public QWidget {
public:
    explicit ExamWindow(InterviewMainWindowController& controller) : m_controller(controller) {}
    // Set only by quit; until then every close event is ignored and becomes a confirmation.
    bool allowClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (allowClose) {
            event->accept();
            return;
        }
        // The close is refused here; the controller's sheet decides whether quit later closes the
        // window for real.
        event->ignore();
        m_controller.windowShouldClose();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // Base handling first, so the new size is in place before the controller reads
        // frameGeometry.
        QWidget::resizeEvent(event);
        m_controller.windowDidResize();
    }

private:
    InterviewMainWindowController& m_controller;
};

}  // namespace

InterviewMainWindowController::InterviewMainWindowController(ExamFeatureFactory& features, ExamHost* host,
                                                             QObject* parent)
    : BaseWindowController(parent), m_features(features), m_host(host)
{
}

InterviewMainWindowController::~InterviewMainWindowController() = default;

std::unique_ptr<QWidget> InterviewMainWindowController::makeWindow()
{
    return std::make_unique<ExamWindow>(*this);
}

void InterviewMainWindowController::windowDidLoad()
{
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QString());
    setMovableByWindowBackground(true);
    // Sized to the screen first: without a window manager, full screen alone leaves the size as is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->setGeometry(screen->geometry());
    w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    prepareWebView();
    // setUp runs kSetUpDelay (300 ms) later and reads the window's size then, after the
    // full-screen state set above.
    Scheduler::shared().after(kSetUpDelay, this, [this] { setUp(); });
}

// The exam page's web view is composed into its window through OpenGL. Made before the window is
// first shown, the window is made for that from the start; made when the countdown ends, the window
// was made again, black meanwhile. The engine has started before (the launcher waits for it), so
// making the view is quick. The page shows it when the countdown ends.
void InterviewMainWindowController::prepareWebView()
{
    QString error;
    // A factory set through setWebViewFactory wins over the module's.
    ExamWebViewFactory* factory = m_webViewFactory ? m_webViewFactory : ExamWebViewModule::factory(&error);
    if (!factory) {
        // The page says so when it needs the view.
        VLOG_INFO(QStringLiteral("exam window: no web view yet: %1").arg(error));
        return;
    }
    // Parented to the window and hidden; intoInterviewMainPage hands it to the page, which shows
    // it when the countdown ends.
    m_preparedWebView = factory->create(InterviewViewController::webViewOptions(), window());
    m_preparedWebView->widget()->hide();
    // The first load makes the page's contents and its OpenGL-drawn view: a stop of its own, on a
    // later loop turn, still well before the window first shows (after the set-up).
    Executor::shared().main(this, [this] {
        // Null once the page has taken the view, in which case nothing is loaded here.
        if (m_preparedWebView)
            m_preparedWebView->load(QUrl(QStringLiteral("about:blank")));
    });
}

void InterviewMainWindowController::setUp()
{
    // Initial state (true, 1): a close attempt now shows the generic two-button sheet numbered 22.
    m_isColsed = true;
    m_couType = 1;
    QWidget* w = window();
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("background: white;"));
    // The full-screen size applied in windowDidLoad, handed to the page as its starting size.
    m_fullWidth = static_cast<float>(w->frameGeometry().width());
    m_fullHeight = static_cast<float>(w->frameGeometry().height());
    // Never smaller than the full-screen size it has now.
    w->setMinimumSize(w->size());
    intoInterviewMainPage();
    // Any popTipWindow post shows the low-disk one-button sheet numbered 30, whose OK quits with
    // relaunch.
    m_popTipObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("popTipWindow"), [this](const Notification&) { popTipWindow(); }, this);
    if (m_host)
        m_host->setWindow(w);
    // Emitted after the page's viewDidLoad has run, so listeners see a built page.
    Q_EMIT pageIn();
}

void InterviewMainWindowController::intoInterviewMainPage()
{
    // The page gets every model and size before viewDidLoad, which reads them only on its first
    // call.
    auto* page = new InterviewViewController(m_features, m_host);
    m_interviewVC = page;
    page->setDelegate(this);
    page->setExamModel(examModel);
    page->setPaperModel(paperModel);
    page->setFull_width(m_fullWidth);
    page->setFull_height(m_fullHeight);
    page->setRecordType(recordType);
    page->setTrtcModel(trtcModel);
    page->setEwm_img_url(ewm_img_url);
    // Either the prepared view or the factory is handed over, never both; with neither, the page
    // asks the module when the countdown ends.
    if (m_preparedWebView)
        page->setPreparedWebView(std::move(m_preparedWebView));
    else if (m_webViewFactory)
        page->setWebViewFactory(m_webViewFactory);
    setContentView(page);
    page->viewDidLoad();
    recordType = false;

    // Full screen and the kiosk lock leave the window without a title bar: this control is its
    // close button, and a press is a close attempt like any other.
    ThreeStateButton* control = makeWindowCloseControl(window());
    page->addHeaderControl(control);
    m_closeControl = control;
}

// Called from the page's viewDidLoad: (false, 100) falls to the default two-button sheet.
void InterviewMainWindowController::before_interview()
{
    m_isColsed = false;
    m_couType = 100;
}

void InterviewMainWindowController::start_interview()
{
    preventSystemSleep();
    m_isColsed = false;
    // Worked order from viewDidLoad: (false, 100), then (false, 200 or 201); an unlocked exam then
    // gets stop_interview, so it ends at (true, 300 or 301) and the sheet is the generic one
    // numbered 22.
    m_couType = interviewType == QLatin1String("1") ? 200 : 201;
}

void InterviewMainWindowController::stop_interview()
{
    preventSystemSleep2();
    m_isColsed = true;
    m_couType = interviewType == QLatin1String("1") ? 300 : 301;
}

void InterviewMainWindowController::setState(bool isColsed, int couType)
{
    m_isColsed = isColsed;
    m_couType = couType;
}

// Type 2 with the flag clear gives the one-button sheet numbered 20 for as long as the upload
// runs.
void InterviewMainWindowController::start_upload()
{
    preventSystemSleep();
    setState(false, 2);
}

void InterviewMainWindowController::stop_upload()
{
    preventSystemSleep2();
    // Flag set: a close attempt after the upload gets the generic two-button sheet again.
    setState(true, 2);
}

void InterviewMainWindowController::showOneButton(const QString& text, const QString& image, qint64 num)
{
    // Parented to this controller; its number comes back to popWindowOkBtnClick, where only 30
    // acts.
    auto* sheet = new PopWindowController(this);
    sheet->setDelegate(this);
    sheet->setName(QStringLiteral("提示"));
    sheet->setContent(text);
    sheet->setImageName(image);
    sheet->setColor(QStringLiteral("165DFF"));
    sheet->setNum(num);
    sheet->beginSheet(window());
}

void InterviewMainWindowController::showNotice(const QString& text)
{
    Scheduler::shared().after(std::chrono::milliseconds(100), this, [this, text] {
        // The notice shown last gives way to the new one.
        if (auto* shown = qobject_cast<PopWindowController3*>(m_pop3VC.data()))
            shown->closeWin();
        auto* sheet = new PopWindowController3(this);
        sheet->setDelegate(this);
        // Remembered so pop_window_close and the next notice can close it.
        m_pop3VC = sheet;
        sheet->setName(QStringLiteral("提示"));
        sheet->setContent(text);
        sheet->setColor(QStringLiteral("165DFF"));
        sheet->setNum(20);
        sheet->beginSheet(window());
    });
}

void InterviewMainWindowController::popTipWindow()
{
    showOneButton(QStringLiteral("系统检测到您的存储空间不足300M，请注意清理磁盘空间，避免影响考试录制"),
                  QStringLiteral("checking_strong"), 30);
}

void InterviewMainWindowController::popTipWindow2()
{
    showOneButton(QStringLiteral("模拟结束，可以退出系统"), QStringLiteral("checking_strong3"), 40);
}

void InterviewMainWindowController::devicesChange(int kind)
{
    // Kinds 2 and 3 pick their own texts; any other kind gets the third text.
    const QString text = kind == 2   ? QStringLiteral("您的麦克风被拔出，将影响面试结果，请注意")
                         : kind == 3 ? QStringLiteral("您的摄像头被拔出，将影响面试结果，请注意")
                                     : QStringLiteral("您的扬声器被拔出，将影响面试结果，请注意");
    showOneButton(text, QStringLiteral("checking_strong"), 20);
}

void InterviewMainWindowController::query_timu_failed()
{
    showOneButton(QStringLiteral("您的网络不佳，请检查您的网络后,手动点击右上角的\"刷新题目\"按钮，重新获取考题!"),
                  QStringLiteral("checking_strong"), 3000);
}

void InterviewMainWindowController::showPop(const QString& text)
{
    Scheduler::shared().after(std::chrono::milliseconds(100), this,
                              [this, text] { showOneButton(text, QStringLiteral("checking_strong"), 1000); });
}

void InterviewMainWindowController::pop_window_content(const QString& content, const QString&)
{
    auto* sheet = new PopWindowController3(this);
    sheet->setDelegate(this);
    sheet->setName(QStringLiteral("考生注意"));
    sheet->setContent(content);
    sheet->setColor(QStringLiteral("165DFF"));
    sheet->setNum(-1);
    sheet->beginSheet(window());
}

void InterviewMainWindowController::pop_window_close()
{
    if (auto* sheet = qobject_cast<PopWindowController3*>(m_pop3VC.data()))
        sheet->closeWin();
}

void InterviewMainWindowController::showTipPopWindow1()
{
    showNotice(QStringLiteral("您的剩余录制次数已经用完！"));
}

void InterviewMainWindowController::showTipPopWindow2()
{
    showNotice(QStringLiteral("面试已结束，无法录制，请选择已录制的视频作为答案提交！"));
}

void InterviewMainWindowController::propagandaPagePopTips()
{
    showNotice(QStringLiteral("面试已经结束！"));
}

void InterviewMainWindowController::joinRTCFail()
{
    Scheduler::shared().after(std::chrono::milliseconds(100), this, [this] {
        // One network sheet at a time.
        if (m_pop2VC && !m_pop2VC->isDismissed())
            return;
        // Its OK (21) quits and relaunches; its cancel (21) calls the page's reJoinRTC.
        auto* sheet = new PopWindowController2(this);
        sheet->setDelegate(this);
        sheet->setName(QStringLiteral("提示"));
        sheet->setContent(QStringLiteral("网络异常，请检查网络或退出重新登录"));
        sheet->setCancelName(QStringLiteral("重新检测网络"));
        sheet->setOkName(QStringLiteral("退出系统"));
        sheet->setColor(QStringLiteral("165DFF"));
        sheet->setNum(21);
        m_pop2VC = sheet;
        sheet->beginSheet(window());
    });
}

void InterviewMainWindowController::preventSystemSleep()
{
    // At most one request is held; a second start keeps the first.
    if (m_assertion)
        return;
    m_assertion = platform::DisplaySleep::shared().inhibit(QStringLiteral("velmora"),
                                                            QStringLiteral("Describe Activity Type"));
    if (m_assertion)
        VLOG_INFO(QStringLiteral("禁用休眠模式"));
}

void InterviewMainWindowController::preventSystemSleep2()
{
    VLOG_INFO(QStringLiteral("启用休眠模式"));
    // Only a request we hold is given back.
    if (const std::optional<quint32> cookie = std::exchange(m_assertion, std::nullopt))
        platform::DisplaySleep::shared().uninhibit(*cookie);
}

bool InterviewMainWindowController::windowShouldClose()
{
    if (m_quitting)
        return false;
    // An exit sheet still up is brought forward instead of stacking a second one.
    if (m_exitSheet && !m_exitSheet->isDismissed()) {
        if (QDialog* shown = m_exitSheet->dialog())
            shown->raise();
        return false;
    }
    const ExitSheet choice = exitSheetFor(m_isColsed, m_couType);
    PromptSheet* sheet = nullptr;
    if (choice.kind == ExitSheet::Kind::OneButton) {
        auto* one = new PopWindowController(this);
        one->setDelegate(this);
        one->setContent(choice.text);
        one->setImageName(choice.image);
        sheet = one;
    } else {
        auto* two = new PopWindowController2(this);
        two->setDelegate(this);
        two->setContent(choice.text);
        two->setImageName(choice.image);
        sheet = two;
    }
    sheet->setName(choice.title);
    sheet->setColor(QStringLiteral("165DFF"));
    // The number routes the answer: 22 leaves the room and quits, while 20 on a one-button sheet
    // only dismisses.
    sheet->setNum(choice.num);
    m_exitSheet = sheet;
    sheet->beginSheet(window());
    // Always false: the caller's close event was already ignored.
    return false;
}

void InterviewMainWindowController::windowDidResize()
{
    // Resizes before the window is loaded are ignored.
    if (!isWindowLoaded())
        return;
    m_fullWidth = static_cast<float>(window()->frameGeometry().width());
    m_fullHeight = static_cast<float>(window()->frameGeometry().height());
    if (m_interviewVC)
        m_interviewVC->resizeView(m_fullWidth, m_fullHeight);
}

void InterviewMainWindowController::popWindowOkBtnClick(qint64 num)
{
    // 30 is the low-disk sheet from popTipWindow: OK posts interview_stop_free and quits with
    // relaunch.
    if (num == 30) {
        NotificationCenter::defaultCenter().post(QStringLiteral("interview_stop_free"));
        exitedClick2();
    }
    // 40 closes the video preview, which this window never opens; others need nothing.
}

void InterviewMainWindowController::popWindowTwoButtonOkBtnClick(qint64 num)
{
    // 22 is the exit sheet: the closed flag is set, the page's reJoinRTC is called, then the app
    // quits without relaunch.
    if (num == 22) {
        m_isColsed = true;
        if (m_interviewVC)
            m_interviewVC->reJoinRTC();
        exitedClick();
    } else if (num == 21) {
        exitedClick2();
    } else if (num == 20) {
        m_isColsed = true;
        NotificationCenter::defaultCenter().post(QStringLiteral("interview_stop_free"));
        quit(true);
    }
}

void InterviewMainWindowController::popWindowTwoButtonCancelBtnClick(qint64 num)
{
    // Cancel on the network sheet retries through the page's reJoinRTC; other cancels only
    // dismiss.
    if (num == 21 && m_interviewVC)
        m_interviewVC->reJoinRTC();
}

void InterviewMainWindowController::exitedClick()
{
    quit(false);
}

void InterviewMainWindowController::exitedClick2()
{
    quit(true);
}

void InterviewMainWindowController::quit(bool relaunch)
{
    // Runs once; later answers are ignored.
    if (m_quitting)
        return;
    m_quitting = true;
    preventSystemSleep2();
    // Without a host there is no relaunch.
    if (relaunch && m_host)
        m_host->setToRelaunch(true);
    // allowClose lets this close pass closeEvent instead of opening another sheet.
    if (auto* w = static_cast<ExamWindow*>(window())) {
        w->allowClose = true;
        w->hide();
        w->close();
    }
    // The host's terminate is used when there is one; otherwise the event loop is told to exit
    // with code 0.
    if (m_host)
        m_host->terminate();
    else
        QCoreApplication::exit(0);
}

}  // namespace velmora
