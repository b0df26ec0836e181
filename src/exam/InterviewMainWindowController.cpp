#include "exam/InterviewMainWindowController.h"

#include "exam/ExamHost.h"
#include "exam/ExitSheets.h"
#include "exam/InterviewViewController.h"
#include "platform/displaysleep/DisplaySleep.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "widgets/prompts/PopWindowController.h"
#include "widgets/prompts/PopWindowController2.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QResizeEvent>
#include <QWidget>

namespace velmora {

namespace {

// The exam window: hands close attempts and resizes to its controller.
class ExamWindow final : public QWidget {
public:
    explicit ExamWindow(InterviewMainWindowController& controller) : m_controller(controller) {}
    bool allowClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (allowClose) {
            event->accept();
            return;
        }
        event->ignore();
        m_controller.windowShouldClose();
    }
    void resizeEvent(QResizeEvent* event) override
    {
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
    Scheduler::shared().after(kSetUpDelay, this, [this] { setUp(); });
}

void InterviewMainWindowController::setUp()
{
    m_isColsed = true;
    m_couType = 1;
    QWidget* w = window();
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("background: white;"));
    m_fullWidth = static_cast<float>(w->frameGeometry().width());
    m_fullHeight = static_cast<float>(w->frameGeometry().height());
    // Never smaller than the full-screen size it has now.
    w->setMinimumSize(w->size());
    intoInterviewMainPage();
    if (m_host)
        m_host->setWindow(w);
}

void InterviewMainWindowController::intoInterviewMainPage()
{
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
    setContentView(page);
    page->viewDidLoad();
    recordType = false;
}

void InterviewMainWindowController::before_interview()
{
    m_isColsed = false;
    m_couType = 100;
}

void InterviewMainWindowController::start_interview()
{
    preventSystemSleep();
    m_isColsed = false;
    m_couType = interviewType == QLatin1String("1") ? 200 : 201;
}

void InterviewMainWindowController::stop_interview()
{
    preventSystemSleep2();
    m_isColsed = true;
    m_couType = interviewType == QLatin1String("1") ? 300 : 301;
}

void InterviewMainWindowController::preventSystemSleep()
{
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
    sheet->setNum(choice.num);
    m_exitSheet = sheet;
    sheet->beginSheet(window());
    return false;
}

void InterviewMainWindowController::windowDidResize()
{
    if (!isWindowLoaded())
        return;
    m_fullWidth = static_cast<float>(window()->frameGeometry().width());
    m_fullHeight = static_cast<float>(window()->frameGeometry().height());
    if (m_interviewVC)
        m_interviewVC->resizeView(m_fullWidth, m_fullHeight);
}

void InterviewMainWindowController::popWindowOkBtnClick(qint64 num)
{
    if (num == 30) {
        NotificationCenter::defaultCenter().post(QStringLiteral("interview_stop_free"));
        exitedClick2();
    }
    // 40 closes the video preview, which this window never opens; others need nothing.
}

void InterviewMainWindowController::popWindowTwoButtonOkBtnClick(qint64 num)
{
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
    if (m_quitting)
        return;
    m_quitting = true;
    preventSystemSleep2();
    if (relaunch && m_host)
        m_host->setToRelaunch(true);
    if (auto* w = static_cast<ExamWindow*>(window())) {
        w->allowClose = true;
        w->hide();
        w->close();
    }
    if (m_host)
        m_host->terminate();
    else
        QCoreApplication::exit(0);
}

}  // namespace velmora
