/*
 * Builds the exam page: a header with the examinee's details, a clock and the service and close
 * buttons, over a body whose views share one grid cell and take turns on top. viewDidLoad reports
 * the start to the window controller, makes the room and captures from the feature factory, starts
 * them on timers by the exam's flags and shows the countdown page after 100 ms.
 * nextIntoInterviewPage2 loads the exam web page, whose script messages go through ExamBridge,
 * with replies evaluated back into the page. Invigilator channel commands force a submit or reload
 * the page, waiting for a finished load when needed.
 */
#include "exam/InterviewViewController.h"

#include "exam/ExamBridge.h"
#include "exam/ExamButtonStyle.h"
#include "exam/ExamHost.h"
#include "exam/ExamWebViewModule.h"
#include "exam/InterviewViewControllerDelegate.h"
#include "network/messaging/ChannelCommand.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/Scheduler.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"
#include "widgets/ThreeStateButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Server flags are strings; only exactly "1" counts as on.
bool isOn(const QString& flag)
{
    return flag == QLatin1String("1");
}

// Reads a cached login value as a string; the header and the bridge take the name, account and
// token from here.
QString userDefault(const char* key)
{
    return SystemCacheTools::getUserDefaultInforByKey(QString::fromLatin1(key)).toString();
}

// The header shows texts from the server and the login: never as markup.
QLabel* headerLabel(QWidget* parent, int pixelSize, const char* color)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(pixelSize).arg(QLatin1String(color)));
    return label;
}

}  // namespace

// The layout is built at once; nothing starts until viewDidLoad.
InterviewViewController::InterviewViewController(ExamFeatureFactory& features, ExamHost* host, QWidget* parent)
    : QWidget(parent), m_features(features), m_host(host)
{
    buildLayout();
}

InterviewViewController::~InterviewViewController()
{
    // The clock is stopped and both children are told to forget this page, so no callback reaches
    // a page being destroyed.
    m_clock.cancel();
    if (m_webView)
        m_webView->setDelegate(nullptr);
    if (m_djsVC)
        m_djsVC->setDelegate(nullptr);
}

void InterviewViewController::buildLayout()
{
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("interviewPage"));
    setStyleSheet(QStringLiteral("#interviewPage { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitView = new QWidget(this);
    m_splitView->setFixedHeight(56);
    auto* header = new QHBoxLayout(m_splitView);
    header->setContentsMargins(20, 0, 20, 0);
    m_splitTitle = headerLabel(m_splitView, 18, "rgb(29,33,41)");
    m_nameTitle = headerLabel(m_splitView, 14, "rgb(78,89,105)");
    m_phoneitle = headerLabel(m_splitView, 14, "rgb(78,89,105)");
    m_paperTitle = headerLabel(m_splitView, 14, "rgb(78,89,105)");
    m_splitTime = headerLabel(m_splitView, 14, "rgb(78,89,105)");
    m_splitTime->setObjectName(QStringLiteral("splitTime"));
    m_serviceBtn = new ThreeStateButton(m_splitView);
    m_serviceBtn->setFixedSize(32, 32);
    m_serviceBtn->setTitle(QStringLiteral("?"));
    connect(m_serviceBtn, &QPushButton::clicked, this, [this] { openCustomServiceClick(); });
    header->addWidget(m_splitTitle);
    header->addSpacing(24);
    header->addWidget(m_nameTitle);
    header->addSpacing(16);
    header->addWidget(m_phoneitle);
    header->addSpacing(16);
    header->addWidget(m_paperTitle);
    header->addStretch();
    header->addWidget(m_splitTime);
    header->addWidget(m_serviceBtn);
    // Kept so addHeaderControl can append after the service button.
    m_headerEnd = header;
    m_splitView->hide();
    layout->addWidget(m_splitView);

    auto* bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    // Every body view goes into cell (0, 0): which one shows is chosen by hide, show, raise and
    // lower.
    auto* stack = new QGridLayout(m_body);
    stack->setContentsMargins(5, 0, 5, 10);
    m_mainView = new QWidget(m_body);
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView->setAttribute(Qt::WA_StyledBackground);
    m_mainView->setStyleSheet(QStringLiteral("#mainView { border: 0.5px solid rgba(229,230,235,0.05); }"));
    m_secView = new QWidget(m_body);
    m_secView->setAttribute(Qt::WA_StyledBackground);
    m_secView->setStyleSheet(QStringLiteral("background: white;"));
    auto* failure = new QVBoxLayout(m_secView);
    failure->addStretch();
    // The failure view, shown by showFailure when the web view cannot be made or a load fails.
    m_secText = new QLabel(QStringLiteral("题目加载失败，请检查网络后刷新"), m_secView);
    m_secText->setAlignment(Qt::AlignCenter);
    failure->addWidget(m_secText);
    m_timuRefreshBtn = new ThreeStateButton(m_secView);
    m_timuRefreshBtn->setTitle(QStringLiteral("刷新题目"));
    m_timuRefreshBtn->setFixedSize(120, 36);
    failure->addWidget(m_timuRefreshBtn, 0, Qt::AlignCenter);
    failure->addStretch();
    connect(m_timuRefreshBtn, &QPushButton::clicked, this, [this] { timuRefeshClick(); });
    m_secView->hide();
    m_threeView = new QWidget(m_body);
    stack->addWidget(m_mainView, 0, 0);
    stack->addWidget(m_secView, 0, 0);
    stack->addWidget(m_threeView, 0, 0);
    bodyRow->addWidget(m_body, 1);
    m_sideArea = new QWidget(this);
    m_sideArea->setObjectName(QStringLiteral("examSideArea"));
    // The side area's layout is made here but left empty; the room and captures get the area
    // through their context.
    new QVBoxLayout(m_sideArea);
    bodyRow->addWidget(m_sideArea);
    layout->addLayout(bodyRow, 1);
}

void InterviewViewController::viewDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // With no exam info every flag is empty, so nothing below that depends on a flag starts.
    const ExamBaseInfoModel info = m_examModel && m_examModel->examInfoModel ? *m_examModel->examInfoModel
                                                                             : ExamBaseInfoModel{};
    if (m_fullWidth > 0 && m_fullHeight > 0)
        resize(static_cast<int>(m_fullWidth), static_cast<int>(m_fullHeight));
    // The window controller's state goes to (false, 100) before anything starts.
    if (m_delegate)
        m_delegate->before_interview();

    styleExamButton(*m_timuRefreshBtn, QColor(22, 93, 255), QColor(232, 243, 255), QColor(22, 93, 255), 4.5);
    styleExamButton(*m_serviceBtn, std::nullopt, std::nullopt, std::nullopt, 16);
    m_serviceBtn->setBackgroundHoverColor(QColor(0, 0, 0, 26));
    m_serviceBtn->setBackgroundSelectedColor(QColor(0, 0, 0, 77));
    m_serviceBtn->setBackgroundHighlightColor(QColor(0, 0, 0, 77));
    m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("user_recevied_message_interview"),
        [this](const Notification& notification) { user_recevied_message(notification); }, this));

    // Room and captures are made from the same context, which carries the models, this page and
    // the side area.
    const ExamPageContext context{m_examModel, m_paperModel, m_trtcModel, this, m_sideArea, {}};
    m_room = m_features.createRoom(context);
    m_captures = m_features.createCaptures(context);
    // The room is entered only when a monitor flag is on.
    if (isOn(info.firstMonitor) || isOn(info.secondMonitor))
        m_room->initTrtc();

    // Reports the start and takes the lock-dependent path before the timed steps below.
    start_interview();
    NotificationCenter::defaultCenter().post(QStringLiteral("send_message_to_rtm_group"));

    Scheduler& scheduler = Scheduler::shared();
    // Timers, all tied to this page: upload pump at 100 ms, face checks at 1 s, pairing code at 3
    // s if no second camera has joined.
    scheduler.after(100ms, this, [this] { m_captures->startUploadPump(); });
    scheduler.after(3s, this, [this] {
        if (!m_room->secondCameraJoined())
            m_room->initData();
    });
    // Face checks need both the first monitor and AI recognition on; they get the room's local
    // frames, which may be null.
    if (isOn(info.firstMonitor) && isOn(info.aiRecognition))
        scheduler.after(1s, this, [this] { m_captures->startFaceChecks(m_room->localFrames()); });
    if (isOn(info.screenshot))
        m_captures->startScreenshots();

    m_splitView->show();
    m_nameTitle->setText(QStringLiteral("姓名：%1").arg(userDefault("userName")));
    m_phoneitle->setText(QStringLiteral("账号：%1").arg(userDefault("velmora_phone3")));
    m_paperTitle->setText(QStringLiteral("试卷：%1").arg(m_paperModel ? m_paperModel->title : QString()));
    m_splitTitle->setText(info.exam_name);
    refreshClock();
    // The clock is set at once and then every second; m_clock is cancelled in the destructor.
    m_clock = scheduler.every(1s, this, [this] { refreshClock(); });

    // The countdown comes last, 100 ms on, after the header is filled.
    scheduler.after(100ms, this, [this] { showDjsPage(); });
    if (isOn(info.secondMonitor))
        m_room->showFourView();
}

void InterviewViewController::addHeaderControl(QWidget* control)
{
    m_headerEnd->addSpacing(8);
    m_headerEnd->addWidget(control);
    control->show();
}

void InterviewViewController::refreshClock()
{
    m_splitTime->setText(UtilTools::getCurrentTimes());
}

void InterviewViewController::start_interview()
{
    if (m_delegate)
        m_delegate->start_interview();
    // Locked only when the exam info exists and lockScreen is "1".
    const bool locked = m_examModel && m_examModel->examInfoModel && isOn(m_examModel->examInfoModel->lockScreen);
    if (locked) {
        // Locked: interview_start_active is posted, the host's setKeepLive is called and the
        // controller keeps (false, 200 or 201).
        NotificationCenter::defaultCenter().post(QStringLiteral("interview_start_active"));
        if (m_host)
            m_host->setKeepLive();
        return;
    }
    // Unlocked: interview_stop_free is posted, keep-alive is stopped and the controller's
    // stop_interview moves it to (true, 300 or 301).
    NotificationCenter::defaultCenter().post(QStringLiteral("interview_stop_free"));
    if (m_host)
        m_host->stopKeepLive();
    if (m_delegate)
        m_delegate->stop_interview();
}

void InterviewViewController::showDjsPage()
{
    if (m_djsVC)
        return;
    m_mainView->hide();
    m_secView->hide();
    m_threeView->show();
    auto* page = new SettingDjsViewController(m_body);
    m_djsVC = page;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    page->setPaperModel(m_paperModel);
    // Joins the shared cell and is raised over the three body views.
    static_cast<QGridLayout*>(m_body->layout())->addWidget(page, 0, 0);
    page->show();
    page->raise();
    page->viewDidLoad();
}

void InterviewViewController::drawPreparedWebView()
{
    // Only the prepared view is drawn, and only when no factory was given.
    if (!m_preparedWebView || m_webViewFactory)
        return;
    QWidget* view = m_preparedWebView->widget();
    if (m_body->layout()->indexOf(view) < 0)
        static_cast<QGridLayout*>(m_body->layout())->addWidget(view, 0, 0);
    view->show();
    // Lowered so it sits under whatever page is on top until showTimuWeb raises it.
    view->lower();
}

void InterviewViewController::nextIntoInterviewPage2()
{
    m_mainView->hide();
    m_secView->hide();
    m_threeView->hide();
    showTimuWeb();
}

QUrl InterviewViewController::examUrl() const
{
    return examPageUrl(DeploymentConfig::current().examPageHost, m_paperModel ? m_paperModel->paperId : QString(),
                       m_paperModel ? m_paperModel->type : QString());
}

// Static so the window controller makes its prepared view with the same options the page uses.
ExamWebViewOptions InterviewViewController::webViewOptions()
{
    return ExamWebViewOptions{true, QStringLiteral("%1 %2").arg(QStringLiteral("app_velmora"), QStringLiteral("mac"))};
}

void InterviewViewController::showTimuWeb()
{
    // The prepared view is taken over once; later calls make a fresh one.
    if (m_preparedWebView && !m_webViewFactory) {
        m_webView = std::move(m_preparedWebView);
    } else {
        QString error;
        ExamWebViewFactory* factory = m_webViewFactory ? m_webViewFactory : ExamWebViewModule::factory(&error);
        // No factory: the failure view with its refresh button is shown instead.
        if (!factory) {
            VLOG_WARN(QStringLiteral("加载失败%1").arg(error));
            showFailure();
            return;
        }
        m_webView = factory->create(webViewOptions(), m_body);
    }
    m_webView->setDelegate(this);
    // The prepared view may already sit in the cell; it is added only once.
    if (m_body->layout()->indexOf(m_webView->widget()) < 0)
        static_cast<QGridLayout*>(m_body->layout())->addWidget(m_webView->widget(), 0, 0);
    m_webView->widget()->show();
    m_webView->widget()->raise();
    // Cleared until didFinishNavigation, so a force submit arriving meanwhile waits.
    m_pageLoaded = false;
    m_webView->load(examUrl());
}

void InterviewViewController::showFailure()
{
    m_mainView->hide();
    m_secView->show();
    m_threeView->hide();
    m_secView->raise();
}

void InterviewViewController::didFailNavigation(const QString& error)
{
    VLOG_WARN(QStringLiteral("加载失败%1").arg(error));
    // A failed load keeps any waiting force submit; it runs after the next finished load.
    m_pageLoaded = false;
    showFailure();
}

void InterviewViewController::didFinishNavigation()
{
    m_pageLoaded = true;
    // A force submit that came before the page was ready runs now, once.
    if (m_forceSubmitPending) {
        m_forceSubmitPending = false;
        qiangzhijiaojuan();
    }
}

void InterviewViewController::timuRefeshClick()
{
    m_mainView->hide();
    m_secView->hide();
    m_threeView->hide();
    // With no web view yet the full load path runs, including the factory check.
    if (!m_webView) {
        showTimuWeb();
        return;
    }
    m_pageLoaded = false;
    m_webView->widget()->raise();
    m_webView->load(examUrl());
}

void InterviewViewController::didReceiveScriptMessage(const ScriptMessage& message)
{
    // Each message is handled with the current page host, login token and models.
    const ExamBridge::Inputs inputs{DeploymentConfig::current().examPageHost, userDefault("logintoken"), m_examModel,
                                    m_paperModel};
    const BridgeOutcome outcome = ExamBridge::handle(message, inputs);
    if (!outcome.logLine.isEmpty())
        VLOG_INFO(outcome.logLine);
    if (outcome.alert)
        NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString"), {}, *outcome.alert);
    // A game-over outcome is posted as send_gameover_message_to_rtm by p2pTest.
    if (outcome.gameOver)
        p2pTest();
    // The reply goes back into the page, logged under the outcome's code.
    if (!outcome.replyScript.isEmpty())
        evaluate(outcome.replyScript, outcome.code, QStringLiteral("onClientMessage"));
}

void InterviewViewController::evaluate(const QString& script, int code, const QString& method)
{
    if (!m_webView)
        return;
    m_webView->evaluateJavaScript(script, [code, method](const QVariant& result, const QString& error) {
        VLOG_INFO(QStringLiteral("%1调用js的%2方法: %3, \nerror: %4")
                      .arg(code)
                      .arg(method, result.toString(), error.isEmpty() ? QStringLiteral("(null)") : error));
    });
}

void InterviewViewController::qiangzhijiaojuan()
{
    // Each forced submit carries a fresh UUID; 20001 is the code written to the log.
    evaluate(ExamBridge::forceSubmitScript(UtilTools::generate_UUID()), 20001, QStringLiteral("CallJsCCmd"));
}

void InterviewViewController::p2pTest()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("send_gameover_message_to_rtm"));
}

void InterviewViewController::openCustomServiceClick()
{
    if (m_delegate)
        m_delegate->openCustomerService();
}

void InterviewViewController::reJoinRTC()
{
    // Before viewDidLoad there is no room and this does nothing.
    if (m_room)
        m_room->reJoinRTC();
}

void InterviewViewController::resizeView(float width, float height)
{
    // Only records the size; nothing is laid out again here.
    m_fullWidth = width;
    m_fullHeight = height;
}

void InterviewViewController::user_recevied_message(const Notification& notification)
{
    const auto command = notification.object.value<ChannelCommand>();
    const QString& cmd = command.cmd;
    if (cmd != QLatin1String("forceover") && cmd != QLatin1String("reanswer"))
        return;  // link-mic belongs to the room
    // Only an invigilator may end or restart the examinee's answers.
    if (!command.permitted()) {
        VLOG_WARN(QStringLiteral("channel: %1 not from an invigilator; ignored").arg(cmd));
        return;
    }
    if (!m_webView) {
        // Still counting down: the page does not exist; a force submit waits for it.
        if (cmd == QLatin1String("forceover"))
            m_forceSubmitPending = true;
        return;
    }
    // Loaded page: submit at once; otherwise wait for didFinishNavigation.
    if (cmd == QLatin1String("forceover")) {
        if (m_pageLoaded)
            qiangzhijiaojuan();
        else
            m_forceSubmitPending = true;
        return;
    }
    // reanswer reloads the page; the flag stays clear until that load finishes.
    m_pageLoaded = false;
    m_webView->reload();
}

}  // namespace velmora
