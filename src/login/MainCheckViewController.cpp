/*
 * Hosts the device-check wizard's pages inside m_mainView, one page at a time, until it hands the
 * exam to its delegate. viewDidLoad runs once and picks the starting step from the exam model.
 * Each transition calls removeAllPage, which releases every tracked page and stops the microphone
 * test. The next page is then built with this as its delegate and parented into the main area by
 * showPage. setStep changes the title and spacings and lays everything out again.
 * DeviceTestVolumes exists only while device tests run and restores volumes when they end. The
 * final hand-over happens at most once.
 */
#include "login/MainCheckViewController.h"

#include "BuildInfo.h"
#include "login/DeviceTestVolumes.h"
#include "login/FilledButton.h"
#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckVedioViewController.h"
#include "login/FirstCheckViewController.h"
#include "login/LoginFaceCheckViewController.h"
#include "login/SettingAgreeViewController.h"
#include "login/SettingFaceCheckViewController.h"
#include "login/SettingNoticeViewController.h"
#include "login/WizardRoutes.h"
#include "models/ExamBaseModel.h"
#include "models/TRTCModel.h"
#include "platform/devices/DeviceManager.h"
#include "runtime/Scheduler.h"
#include "support/logging/Log.h"
#include "util/UtilTools.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QLabel>

namespace velmora {

namespace {

using platform::DeviceManager;
using platform::MediaDeviceType;

// The layout's own spacings, kept by the device tests.
constexpr MainCheckViewController::Spacings kLaidOut{20, 16, 36};
// A negative spacing tells setStep to keep the current value, since setStep applies only values of
// 0 or more.
constexpr double kUnchanged = -1;
constexpr int kTitleHeight = 32;
constexpr int kLevelHeight = 24;
constexpr int kSideMargin = 40;

const QString kNoticeTitle = QStringLiteral("考试须知");
const QString kPledgeTitle = QStringLiteral("考试承诺书");

// The delegate is cleared first so a page being removed cannot call back into the wizard. The
// pointer is nulled even when the page is already gone.
template <typename Page>
void release(QPointer<Page>& page)
{
    if (page) {
        page->setDelegate(nullptr);
        page->hide();
        // The page may be the sender of the call that removes it.
        page->deleteLater();
    }
    page = nullptr;
}

}  // namespace

MainCheckViewController::MainCheckViewController(QWidget* parent) : QWidget(parent)
{
    build();
}

MainCheckViewController::~MainCheckViewController()
{
    // The pending microphone start is cancelled before the volumes are restored, so no test begins
    // during teardown.
    m_microphoneStart.cancel();
    leaveDeviceTests();
}

void MainCheckViewController::build()
{
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(ui::systemFont(20));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(29,33,41); font-weight: bold;"));
    m_titleLabel->setText(QStringLiteral("设备检测"));

    m_backView = new QWidget(this);
    m_backView->setObjectName(QStringLiteral("backView"));
    m_mainView = new QWidget(this);
    m_mainView->setObjectName(QStringLiteral("mainView"));

    m_levelLabel = new QLabel(this);
    m_levelLabel->setAlignment(Qt::AlignCenter);
    m_levelLabel->setFont(ui::systemFont(12));
    m_levelLabel->setStyleSheet(QStringLiteral("color: rgb(134,144,156);"));

    m_tipsButton = new ThreeStateButton(this);
    m_tipsButton->setTitle(QStringLiteral("帮助"));
    m_tipsButton->setGeometry(kWidth - 70, 12, 56, 26);
    styleFilledButton(m_tipsButton, QColor(22, 93, 255), QColor(232, 243, 255), 4);
    connect(m_tipsButton, &ThreeStateButton::clicked, this, &MainCheckViewController::showTipContent);

    m_tip2View = new QWidget(this);
    m_tip2View->setStyleSheet(QStringLiteral("background: rgb(242,243,245); border-radius: 4px;"));
    auto* tip = new QLabel(QStringLiteral("检测中遇到问题，可查看各页面的提示。"), m_tip2View);
    tip->setGeometry(12, 8, 320, 24);
    auto* close = new ThreeStateButton(m_tip2View);
    close->setTitle(QStringLiteral("×"));
    close->setGeometry(340, 8, 24, 24);
    styleFilledButton(close, QColor(29, 33, 41), QColor(242, 243, 245), 4);
    connect(close, &ThreeStateButton::clicked, this, &MainCheckViewController::closeClick);
    // Hidden until the help button is clicked; closeClick hides it again.
    m_tip2View->hide();

    // m_spacings changes with each step. m_laidOut keeps the spacings the layout started with.
    m_spacings = kLaidOut;
    m_laidOut = kLaidOut;
    layOut();
}

void MainCheckViewController::layOut()
{
    // With the built-in spacings, the title spans y 20 to 51, so mainTop = 52 + 16 = 68 and
    // mainBottom = kHeight − 36 − 24.
    const int top = qRound(m_spacings.top);
    // An empty title gets height 0. Its bottom() is then top − 1, so mainTop becomes top + topView
    // and the main area moves up.
    m_titleLabel->setGeometry(0, top, kWidth, m_titleLabel->text().isEmpty() ? 0 : kTitleHeight);
    const int mainTop = m_titleLabel->geometry().bottom() + 1 + qRound(m_spacings.topView);
    const int mainBottom = kHeight - qRound(m_spacings.bottom) - kLevelHeight;
    // qMax keeps the height at 0 when the spacings leave no room.
    m_mainView->setGeometry(kSideMargin, mainTop, kWidth - 2 * kSideMargin, qMax(0, mainBottom - mainTop));
    m_backView->setGeometry(m_mainView->geometry().adjusted(20, 0, -20, 0));
    // Half the height as radius gives the back view round ends.
    const int radius = m_backView->height() / 2;
    m_backView->setStyleSheet(
        QStringLiteral("#backView { border: 1px solid rgba(29,33,41,0.05); border-radius: %1px; }").arg(radius));
    m_levelLabel->setGeometry(0, kHeight - kLevelHeight - 4, kWidth, kLevelHeight);
    m_tip2View->setGeometry(kWidth - 390, 44, 380, 40);
    // Pages with a layout of their own keep their size, centred in the main area.
    if (m_current && m_current->parentWidget() == m_mainView && m_current->property("fillsMainView").toBool())
        m_current->setGeometry(m_mainView->rect());
    else if (m_current)
        m_current->move((m_mainView->width() - m_current->width()) / 2, qMax(0, (m_mainView->height() - m_current->height()) / 2));
}

void MainCheckViewController::viewDidLoad()
{
    // Runs once; later calls do nothing, so the signal connections are made only once.
    if (m_loaded)
        return;
    m_loaded = true;
    m_deviceManager = &DeviceManager::shared();
    // Levels and the starting volume reach only the microphone page that is shown.
    connect(m_deviceManager, &DeviceManager::microphoneTestLevel, this, [this](int level) {
        if (m_micVC)
            m_micVC->sdSetVloumn(level);
    });
    connect(m_deviceManager, &DeviceManager::volumeRead, this, [this](MediaDeviceType type, int volume) {
        if (type == MediaDeviceType::Microphone && m_micVC)
            m_micVC->initSetVloumn(volume);
    });
    m_levelLabel->setText(QStringLiteral("Velmora考生客户端v%1").arg(QString::fromLatin1(build::kShortVersion)));
    panduanIntoPage();
}

void MainCheckViewController::setStep(const QString& title, Spacings spacings)
{
    m_titleLabel->setText(title);
    // Each spacing is applied only when it is 0 or more, so kUnchanged leaves that one as it was.
    if (spacings.top >= 0)
        m_spacings.top = spacings.top;
    if (spacings.topView >= 0)
        m_spacings.topView = spacings.topView;
    if (spacings.bottom >= 0)
        m_spacings.bottom = spacings.bottom;
    layOut();
}

void MainCheckViewController::panduanIntoPage()
{
    // Without an exam model the wizard starts with the speaker test.
    const wizard::StartStep step = m_examModel ? wizard::startStep(*m_examModel) : wizard::StartStep::Speaker;
    switch (step) {
    case wizard::StartStep::Notice:
        // A Notice start skips every device test and never creates DeviceTestVolumes.
        okVedioClick();
        return;
    case wizard::StartStep::Camera:
        // The Camera start enters device tests, then okMicClick shows the camera page, skipping
        // speaker and microphone.
        enterDeviceTests();
        okMicClick();
        return;
    case wizard::StartStep::Speaker: {
        enterDeviceTests();
        removeAllPage();
        auto* page = new FirstCheckViewController;
        page->setDelegate(this);
        m_audioVC = page;
        showPage(page, false);
        return;
    }
    }
}

void MainCheckViewController::enterDeviceTests()
{
    // Needs the device manager from viewDidLoad. It is created only once, however many steps enter
    // the tests.
    if (m_deviceManager && !m_testVolumes)
        m_testVolumes = std::make_unique<DeviceTestVolumes>(*m_deviceManager);
}

void MainCheckViewController::leaveDeviceTests()
{
    if (!m_testVolumes)
        return;
    // Volumes are restored before the object is destroyed; later calls do nothing.
    m_testVolumes->restore();
    m_testVolumes.reset();
}

void MainCheckViewController::removeAllPage()
{
    release(m_audioVC);
    release(m_micVC);
    release(m_vedioVC);
    release(m_noticeVC);
    release(m_intoVC);
    release(m_agreeVC);
    release(m_faceVC);
    m_current = nullptr;
    // Every page change also stops any microphone test and its pending start.
    stopMicrophoneTest();
}

void MainCheckViewController::showPage(QWidget* page, bool fillMainView)
{
    // The main view becomes the page's parent, and the page is deleted with it unless release
    // removes it first.
    page->setParent(m_mainView);
    page->setProperty("fillsMainView", fillMainView);
    m_current = page;
    layOut();
    page->show();
}

void MainCheckViewController::okClick()
{
    removeAllPage();
    showMicrophonePage();
}

void MainCheckViewController::showMicrophonePage()
{
    auto* page = new FirstCheckMicViewController;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    m_micVC = page;
    showPage(page, false);
    // The test is the page's: it never starts once the page has gone.
    m_microphoneStart = Scheduler::shared().after(kMicrophoneTestDelay, page, [this] { startMicrophoneTest(); });
}

void MainCheckViewController::startMicrophoneTest()
{
    // The delayed start does nothing once the microphone page or the device manager is gone.
    if (!m_micVC || !m_deviceManager)
        return;
    m_deviceManager->startMicrophoneTest(kMicrophoneReportInterval, true);
    m_deviceManager->readVolume(MediaDeviceType::Microphone);
}

void MainCheckViewController::stopMicrophoneTest()
{
    m_microphoneStart.cancel();
    if (m_deviceManager)
        m_deviceManager->stopMicrophoneTest();
}

void MainCheckViewController::sdSetMicVolumnMun(double volume)
{
    // Volume changes are ignored outside the device tests.
    if (m_testVolumes)
        m_testVolumes->setVolume(MediaDeviceType::Microphone, volume);
}

void MainCheckViewController::okMicClick()
{
    removeAllPage();
    auto* page = new FirstCheckVedioViewController;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    m_vedioVC = page;
    showPage(page, false);
}

void MainCheckViewController::okVedioClick()
{
    // The notice is read before pages are removed. An empty notice goes straight to the interview
    // step.
    const QString notice = m_examModel ? wizard::noticeText(*m_examModel) : QString();
    removeAllPage();
    leaveDeviceTests();
    if (notice.isEmpty()) {
        nextIntoInterview();
        return;
    }
    // Bottom 0.1 rounds to 0 in layOut, so the page reaches down to the version label.
    setStep(kNoticeTitle, {8, 26, 0.1});
    auto* page = new SettingNoticeViewController;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    m_noticeVC = page;
    showPage(page, true);
    // Called after showPage so the page loads with its final parent and geometry.
    page->viewDidLoad();
}

void MainCheckViewController::logEventMsg(const QString& event, const QString& type, const QString& remark)
{
    // Without an exam model or exam info, the event is logged with an empty exam id.
    const QString examId = m_examModel && m_examModel->examInfoModel ? m_examModel->examInfoModel->exam_id : QString();
    UtilTools::settingEventMessage(event, examId, QStringLiteral("1"), type, remark, QString());
}

void MainCheckViewController::nextIntoInterview()
{
    removeAllPage();
    // Removes the title; top 0.1 rounds to 0, and the top gap stays as it was.
    setStep(QString(), {0.1, kUnchanged, 0.1});
    auto* page = new LoginFaceCheckViewController;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    m_intoVC = page;
    showPage(page, false);
    page->viewDidLoad();
}

void MainCheckViewController::intoCheckWindow(std::shared_ptr<ExamBasePapersModel> paper)
{
    // A null paper is ignored, and the current page stays.
    if (!paper)
        return;
    m_paperModel = std::move(paper);
    removeAllPage();
    // When the rules say the face step follows joining, the pledge page is skipped.
    if (m_examModel && wizard::afterJoin(*m_examModel, *m_paperModel) == wizard::AfterJoin::FaceStep) {
        panduanIntoWherePageAfterAgree();
        return;
    }
    setStep(kPledgeTitle, {15, 50, 0});
    auto* page = new SettingAgreeViewController;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    page->setPaperModel(m_paperModel);
    m_agreeVC = page;
    showPage(page, true);
    page->viewDidLoad();
}

void MainCheckViewController::nextIntoInterviewByAgree()
{
    removeAllPage();
    panduanIntoWherePageAfterAgree();
}

void MainCheckViewController::panduanIntoWherePageAfterAgree()
{
    setStep(QString(), {0.1, kUnchanged, 0.1});
    // With no exam model, or when the rules say HandOver, the face page is skipped and the wizard
    // hands over at once.
    if (!m_examModel || wizard::faceStep(*m_examModel) == wizard::FaceStep::HandOver) {
        panduanIntoSecondVideo();
        return;
    }
    auto* page = new SettingFaceCheckViewController;
    page->setDelegate(this);
    page->setExamModel(m_examModel);
    page->setFaceState(wizard::faceState(*m_examModel));
    page->setPaperModel(m_paperModel);
    m_faceVC = page;
    showPage(page, true);
}

void MainCheckViewController::intoSecondPerspective()
{
    removeAllPage();
    panduanIntoSecondVideo();
}

void MainCheckViewController::nextIntoThreePage()
{
    // Goes straight to the hand-over without first releasing the shown pages.
    panduanIntoSecondVideo();
}

void MainCheckViewController::panduanIntoSecondVideo()
{
    setStep(QString(), {0.1, kUnchanged, 0.1});
    // Only the first call reaches the delegate; repeats are logged and ignored.
    if (m_handedOver) {
        VLOG_INFO(QStringLiteral("wizard: already handed over; repeat ignored"));
        return;
    }
    // The flag is set even without a delegate, so a later call cannot hand over either.
    m_handedOver = true;
    if (m_delegate)
        m_delegate->nextIntoInterviewMain(std::make_shared<TRTCModel>(), m_paperModel);
}

void MainCheckViewController::showTipContent()
{
    m_tip2View->show();
    m_tip2View->raise();
    // Each page that currently exists is also told to show its own tips.
    if (m_micVC)
        m_micVC->settingTips2View();
    if (m_vedioVC)
        m_vedioVC->settingTips2View();
    if (m_faceVC)
        m_faceVC->settingTips2View();
    if (m_agreeVC)
        m_agreeVC->settingTips2View();
}

void MainCheckViewController::closeClick()
{
    m_tip2View->hide();
}

}  // namespace velmora
