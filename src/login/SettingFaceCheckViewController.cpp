/*
 * Drives the face-check page. A FaceCheckFlow object runs the verification steps and reports
 * states, attempt results, the resend button and an accepted code; this page turns those reports
 * into which widgets show. The camera comes from the shared DeviceManager: it starts after a delay
 * once a camera is listed, and its frames feed the face view. A photo is a JPEG of the current
 * frame handed to the flow. When the flow asks for a code, the camera is released and an SMS-code
 * panel covers the page; proceed is the way on, and it runs at most once.
 */
#include "login/SettingFaceCheckViewController.h"

#include "login/PageButtonLooks.h"
#include "login/PageParts.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "platform/devices/DeviceManager.h"
#include "runtime/Scheduler.h"
#include "support/SystemCacheTools.h"
#include "support/logging/Log.h"
#include "widgets/Icons.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"
#include "widgets/VideoFrameView.h"

#include <QBuffer>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QRegion>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTransform>

namespace velmora {

using platform::DeviceManager;
using platform::MediaDevice;
using platform::MediaDeviceType;

using pageparts::button;
using pageparts::styledView;
using pageparts::textLabel;

namespace {

// Blue is for primary buttons and borders, grey for the retake button, and dark and light for the
// back button and text.
const QColor kBlue(22, 93, 255);
const QColor kWhite(255, 255, 255);
const QColor kGrey(169, 174, 184);
const QColor kDark(29, 33, 41);
const QColor kLight(242, 243, 245);

// The boxes of the phone number and the code: light grey, rounded, no visible border.
const QString kFieldBoxStyle = QStringLiteral(
    "background-color: rgba(0,0,0,13); border: 1px solid transparent; border-radius: 7.5px;");

}  // namespace

// The flow is a child of the page and is deleted with it. Credentials are requested before the
// layout exists, and the flow's signals are connected only after buildLayout, because their
// handlers touch the widgets it creates.
SettingFaceCheckViewController::SettingFaceCheckViewController(QWidget* parent)
    : QWidget(parent), m_flow(new FaceCheckFlow(this)), m_deviceManager(&DeviceManager::shared())
{
    resize(kWidth, kHeight);
    m_flow->requestCredentials();
    buildLayout();
    styleButtons();

    connect(m_flow, &FaceCheckFlow::stateChanged, this, &SettingFaceCheckViewController::applyState);
    connect(m_flow, &FaceCheckFlow::attemptFinished, this, [this](bool passed) {
        // Records the attempt result as a string code, "0" for passed and "1" for failed;
        // lastClick sends "-1" when no attempt has finished.
        m_faceState = passed ? QStringLiteral("0") : QStringLiteral("1");
        if (m_delegate)
            m_delegate->faceStateForLast(m_faceState);
    });
    connect(m_flow, &FaceCheckFlow::resendButtonChanged, this, [this](const QString& title, bool enabled) {
        // An empty title keeps the button's current text and changes only whether it is enabled.
        if (!title.isEmpty())
            m_yzmBtn->setTitle(title);
        m_yzmBtn->setEnabled(enabled);
    });
    connect(m_flow, &FaceCheckFlow::codeAccepted, this, &SettingFaceCheckViewController::proceed);

    DeviceManager* devices = m_deviceManager;
    // Frames go straight to the face view; photoFaceClick later reads the last one shown back from
    // it.
    connect(devices, &DeviceManager::cameraFrame, m_faceView, &VideoFrameView::showFrame);
    connect(devices, &DeviceManager::devicesListed, this, [this](MediaDeviceType type, const QList<MediaDevice>& list) {
        if (type == MediaDeviceType::Camera)
            camerasListed(!list.isEmpty());
    });
    // Listing is requested only after devicesListed is connected, so the answer is caught whether
    // it comes at once or later.
    devices->listDevices(MediaDeviceType::Camera);

    // The name and ID number are read from the stored user defaults once, at construction.
    m_nameLabel->setText(SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("userName")).toString());
    m_idcardLabel->setText(SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("identityNum")).toString());
}

SettingFaceCheckViewController::~SettingFaceCheckViewController()
{
    // Releasing here stops a camera test this page started, even when the page goes without
    // proceed or lastClick.
    releaseCamera();
}

void SettingFaceCheckViewController::setExamModel(std::shared_ptr<ExamBaseModel> exam)
{
    // Both the page and the flow keep the exam; the flow gets the moved pointer.
    m_examModel = exam;
    m_flow->setExamModel(std::move(exam));
}

void SettingFaceCheckViewController::setPaperModel(std::shared_ptr<ExamBasePapersModel> paper)
{
    m_paperModel = paper;
    m_flow->setPaperModel(std::move(paper));
}

void SettingFaceCheckViewController::buildLayout()
{
    setObjectName(QStringLiteral("faceCheckPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#faceCheckPage { background-color: white; }"));

    const QColor caption(78, 89, 105);
    textLabel(QStringLiteral("姓名："), QRect(170, 8, 48, 22), 13, caption, this);
    m_nameLabel = textLabel(QString(), QRect(218, 8, 100, 22), 13, kDark, this);
    textLabel(QStringLiteral("身份证号："), QRect(320, 8, 72, 22), 13, caption, this);
    m_idcardLabel = textLabel(QString(), QRect(392, 8, 200, 22), 13, kDark, this);
    m_subTitleField = textLabel(QStringLiteral("请正对摄像头，保持光线充足，拍照后将自动进行人脸验证"),
                                QRect(60, 32, 520, 22), 12, QColor(0, 0, 0, 128), this);
    m_subTitleField->setAlignment(Qt::AlignCenter);

    // The live view and the still label share one frame and one rounded clip of radius 4, so a
    // taken still covers the live picture exactly.
    const QRect faceFrame(170, 60, 300, 200);
    m_faceView = new VideoFrameView(this);
    m_faceView->setObjectName(QStringLiteral("faceView"));
    m_faceView->setGeometry(faceFrame);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, faceFrame.width(), faceFrame.height()), 4, 4);
    // The mask is a polygon approximating the rounded rectangle, in widget coordinates from 0,0.
    const QRegion clip(rounded.toFillPolygon().toPolygon());
    m_faceView->setMask(clip);
    m_faceImageView = new QLabel(this);
    m_faceImageView->setObjectName(QStringLiteral("faceImageView"));
    m_faceImageView->setGeometry(faceFrame);
    m_faceImageView->setScaledContents(true);
    m_faceImageView->setMask(clip);
    m_faceImageView->hide();

    m_tipSuccessView = new QWidget(this);
    m_tipSuccessView->setObjectName(QStringLiteral("tipSuccessView"));
    auto* successIcon = new QLabel(m_tipSuccessView);
    successIcon->setGeometry(80, 2, 20, 20);
    successIcon->setPixmap(icons::load(QStringLiteral("Success"), QSize(20, 20)));
    textLabel(QStringLiteral("人脸验证通过，请点击下一步进入考试"), QRect(104, 0, 240, 24), 13, QColor(0, 180, 42),
              m_tipSuccessView);
    m_tipSuccessView->hide();

    m_tipFailView = new QWidget(this);
    m_tipFailView->setObjectName(QStringLiteral("tipFailView"));
    // The fail tip is a button with no border and a clear background, made transparent to the
    // mouse. It serves as a label whose title Refused can change later.
    m_failLabel = button(QStringLiteral("人脸验证未通过，请重新拍照"), QRect(0, 0, 400, 24), m_tipFailView);
    m_failLabel->setFont(ui::systemFont(13));
    stylePageButton(m_failLabel, QColor(245, 63, 63), QColor(Qt::transparent));
    m_failLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipFailView->hide();
    // Must follow the creation of both tip views, because setTopValue moves them.
    setTopValue(kTopValue);

    m_btnsView = new QWidget(this);
    m_btnsView->setObjectName(QStringLiteral("btnsView"));
    m_btnsView->setGeometry(170, 300, 300, 36);
    m_photoBtn = button(QStringLiteral("拍照"), QRect(75, 0, 150, 36), m_btnsView);
    m_faceBtn = button(QStringLiteral("开始验证"), QRect(0, 0, 140, 36), m_btnsView);
    // The start and checking buttons share one frame and only one of them shows at a time; the
    // loading icon sits over the checking button's leading spaces.
    m_checkingBtn = button(QStringLiteral("    验证中"), QRect(0, 0, 140, 36), m_btnsView);
    m_loadingImage = new QLabel(m_btnsView);
    m_loadingImage->setObjectName(QStringLiteral("loadingImage"));
    m_loadingImage->setGeometry(30, 10, 16, 16);
    m_loadingImage->setAlignment(Qt::AlignCenter);
    m_loadingImage->setPixmap(icons::load(QStringLiteral("Loading"), QSize(16, 16)));
    m_remakeBtn = button(QStringLiteral("重新拍照"), QRect(160, 0, 140, 36), m_btnsView);
    // At first only the photo button shows; the rest appear as the flow's states arrive.
    for (QWidget* hidden : {static_cast<QWidget*>(m_faceBtn), static_cast<QWidget*>(m_checkingBtn),
                            static_cast<QWidget*>(m_loadingImage), static_cast<QWidget*>(m_remakeBtn)})
        hidden->hide();

    m_lastBtn = button(QStringLiteral("上一步"), QRect(150, 352, 150, 36), this);
    // The wizard has no way back, and going back would let the camera go for good: not offered.
    m_lastBtn->hide();
    m_nextBtn = button(QStringLiteral("下一步"), QRect(245, 352, 150, 36), this);

    m_tip2View = styledView("tip2View", QRect(120, 70, 400, 150),
                            QStringLiteral("background-color: white; border: 0.5px solid white; border-radius: 6px;"),
                            this);
    textLabel(QStringLiteral("人脸验证提示"), QRect(16, 8, 300, 24), 14, kDark, m_tip2View);
    auto* advice = textLabel(QStringLiteral("请摘下帽子和眼镜，正对摄像头，保持光线充足、面部完整清晰。多次验证未通过时，"
                                            "请按页面提示继续，或联系监考老师。"),
                             QRect(16, 36, 368, 100), 12, caption, m_tip2View);
    advice->setWordWrap(true);
    // The close button keeps no selected state; a press only hides the advice box.
    auto* close = button(QStringLiteral("×"), QRect(364, 8, 24, 24), m_tip2View);
    close->setCanSelected(false);
    close->setEnabled(true);
    connect(close, &ThreeStateButton::clicked, this, &SettingFaceCheckViewController::closeClick);
    m_tip2View->hide();

    // The code panel is built now and hidden, so settingYzmView only has to show it and fill in
    // the phone number.
    m_secBackView = styledView("secBackView", QRect(0, 0, kWidth, 340), QStringLiteral("background-color: white;"), this);
    m_secView = new QWidget(m_secBackView);
    m_secView->setObjectName(QStringLiteral("secView"));
    m_secView->setGeometry(160, 40, 320, 240);
    textLabel(QStringLiteral("人脸验证未通过，请通过短信验证码验证身份"), QRect(0, 0, 320, 28), 14, kDark, m_secView)
        ->setAlignment(Qt::AlignCenter);
    m_phoneView = styledView("phoneView", QRect(0, 60, 320, 40), kFieldBoxStyle, m_secView);
    textLabel(QStringLiteral("手机号"), QRect(12, 0, 60, 40), 13, caption, m_phoneView);
    m_phoneLabel = textLabel(QString(), QRect(76, 0, 232, 40), 13, kDark, m_phoneView);
    m_yzmView = styledView("yzmView", QRect(0, 116, 200, 40), kFieldBoxStyle, m_secView);
    m_yzmLabel = new QLineEdit(m_yzmView);
    m_yzmLabel->setObjectName(QStringLiteral("yzmLabel"));
    m_yzmLabel->setGeometry(12, 0, 176, 40);
    m_yzmLabel->setFrame(false);
    m_yzmLabel->setFont(ui::systemFont(13));
    m_yzmLabel->setPlaceholderText(QStringLiteral("请输入验证码"));
    m_yzmLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    m_yzmLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The code is digits only.
    m_yzmLabel->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_yzmLabel));
    // Next becomes enabled only while some code is typed; clearing the box disables it again.
    connect(m_yzmLabel, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_nextBtn->setEnabled(!text.isEmpty()); });
    m_yzmBtn = button(QStringLiteral("获取验证码"), QRect(212, 116, 108, 40), m_secView);
    m_secBackView->hide();
    // Next is raised over the later-created code panel in stacking order, and settingYzmView
    // raises it again.
    m_nextBtn->raise();

    connect(m_photoBtn, &ThreeStateButton::clicked, this, &SettingFaceCheckViewController::photoFaceClick);
    connect(m_remakeBtn, &ThreeStateButton::clicked, this, &SettingFaceCheckViewController::rephotoClick);
    connect(m_yzmBtn, &ThreeStateButton::clicked, this, &SettingFaceCheckViewController::yzmClick);
    connect(m_nextBtn, &ThreeStateButton::clicked, this, &SettingFaceCheckViewController::nextClick);
    connect(m_lastBtn, &ThreeStateButton::clicked, this, &SettingFaceCheckViewController::lastClick);
}

void SettingFaceCheckViewController::styleButtons()
{
    stylePageButton(m_photoBtn, kBlue, kWhite, kBlue);
    stylePageButton(m_faceBtn, kBlue, kWhite, kBlue);
    stylePageButton(m_checkingBtn, kBlue, kWhite, kBlue);
    // The checking button is only an indicator and never clickable. Next starts disabled until a
    // pass, MayContinue or a typed code enables it.
    m_checkingBtn->setEnabled(false);
    stylePageButton(m_remakeBtn, kGrey, kWhite, kGrey);
    stylePageButton(m_lastBtn, kDark, kLight);
    stylePageButton(m_nextBtn, kWhite, kBlue);
    m_nextBtn->setEnabled(false);
    stylePageButton(m_yzmBtn, kWhite, kBlue);
}

void SettingFaceCheckViewController::setTopValue(int value)
{
    m_topValue = value;
    // Places both tips just below the face view. For example, a value of 0 puts them at y=270, 10
    // pixels under the face view's bottom edge at 260.
    m_tipSuccessView->setGeometry(120, 270 + value, 400, 24);
    m_tipFailView->setGeometry(120, 270 + value, 400, 24);
}

void SettingFaceCheckViewController::camerasListed(bool anyCamera)
{
    // Returns if the camera was released for good, is already running or has a start pending, so
    // repeated listings start it only once. With no camera the page logs the error and waits for
    // another listing.
    if (m_cameraReleased || m_cameraRunning || m_cameraStart.isActive())
        return;
    if (!anyCamera) {
        VLOG_ERROR(QStringLiteral("取得设备输入对象时出错，错误原因：%1").arg(QStringLiteral("没有可用的摄像头")));
        return;
    }
    // The start is delayed; the handle lets releaseCamera cancel it if the page releases first.
    m_cameraStart = Scheduler::shared().after(kCameraStartDelay, this, [this] { startCamera(); });
}

void SettingFaceCheckViewController::startCamera()
{
    // Checked again because a release or another start can come between scheduling and this call,
    // and the device manager may be gone.
    if (m_cameraReleased || m_cameraRunning || !m_deviceManager)
        return;
    m_deviceManager->startCameraTest();
    m_cameraRunning = true;
}

void SettingFaceCheckViewController::releaseCamera()
{
    // Release is permanent: no later listing or start brings the camera back on this page.
    m_cameraReleased = true;
    m_cameraStart.cancel();
    // stopCameraTest is sent only when this page started the test.
    if (m_cameraRunning && m_deviceManager)
        m_deviceManager->stopCameraTest();
    m_cameraRunning = false;
}

void SettingFaceCheckViewController::photoFaceClick()
{
    m_tipFailView->hide();
    m_tipSuccessView->hide();
    // No running camera, or no picture from it yet: nothing to take.
    const QImage still = m_faceView->frame();
    if (!m_cameraRunning || still.isNull())
        return;
    // The still is encoded in memory as a JPEG at quality 90. A failed or empty encode leaves the
    // page as it was, with both tips hidden.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!still.save(&buffer, "JPG", 90) || jpeg.isEmpty()) {
        VLOG_WARN(QStringLiteral("face check: the picture could not be made into a JPEG"));
        return;
    }
    // The still replaces the live picture on screen while the flow checks it.
    m_faceImageView->setPixmap(QPixmap::fromImage(still));
    m_faceImageView->show();
    m_photoBtn->hide();
    m_faceBtn->show();
    m_remakeBtn->show();
    // startCheckFace hides the start button just shown, so only retake and the checking indicator
    // stay visible while the flow works.
    startCheckFace();
    m_flow->submitPhoto(jpeg);
}

void SettingFaceCheckViewController::startCheckFace()
{
    // Verification starts by itself after the photo: the checking indicator stands in for the button.
    m_faceBtn->setEnabled(false);
    m_faceBtn->hide();
    m_loadingImage->show();
    m_checkingBtn->show();
    m_loadingImage->raise();
    // A spinner already running is kept, so repeated photos do not start a second timer.
    if (!m_spinner.isActive()) {
        m_spinnerTurns = 0;
        m_spinner = Scheduler::shared().every(kSpinnerStep, this, [this] { holdAnimation(); });
    }
}

void SettingFaceCheckViewController::holdAnimation()
{
    // The timer stops itself once any state hides the loading icon.
    if (m_loadingImage->isHidden()) {
        stopSpinner();
        return;
    }
    ++m_spinnerTurns;
    const QPixmap icon = icons::load(QStringLiteral("Loading"), QSize(16, 16));
    // Each step turns the icon a further quarter: turns 1, 2, 3 and 4 give 90, 180, 270 and 0
    // degrees, and then it repeats.
    m_loadingImage->setPixmap(icon.transformed(QTransform().rotate(90.0 * (m_spinnerTurns % 4))));
}

void SettingFaceCheckViewController::stopSpinner()
{
    m_spinner.cancel();
    m_spinnerTurns = 0;
}

void SettingFaceCheckViewController::rephotoClick()
{
    // This page changes nothing itself here; the widgets follow the states applyState receives.
    m_flow->retake();
}

void SettingFaceCheckViewController::applyState(FaceCheckFlow::State state)
{
    using State = FaceCheckFlow::State;
    switch (state) {
    case State::Preview:
        stopSpinner();
        for (QWidget* w : std::initializer_list<QWidget*>{m_loadingImage, m_checkingBtn, m_tipFailView, m_tipSuccessView,
                                                          m_remakeBtn, m_faceBtn, m_faceImageView})
            w->hide();
        m_btnsView->show();
        m_photoBtn->show();
        m_faceBtn->setEnabled(true);
        return;
    case State::Checking:
        // Nothing to change: photoFaceClick has already shown the checking indicator.
        return;
    case State::Passed:
        stopSpinner();
        m_tipSuccessView->show();
        // Hiding the loading icon also lets a spinner tick that is still pending stop itself.
        for (QWidget* w : std::initializer_list<QWidget*>{m_loadingImage, m_checkingBtn, m_btnsView, m_tipFailView})
            w->hide();
        m_nextBtn->setEnabled(true);
        return;
    case State::FailedAttempt:
        stopSpinner();
        m_tipFailView->show();
        m_btnsView->show();
        m_photoBtn->show();
        for (QWidget* w : std::initializer_list<QWidget*>{m_loadingImage, m_checkingBtn, m_tipSuccessView, m_remakeBtn,
                                                          m_faceBtn, m_faceImageView})
            w->hide();
        m_faceBtn->setEnabled(true);
        return;
    case State::MayContinue:
        // Next is enabled while the code panel stays hidden, so nextClick goes straight on through
        // proceed.
        m_nextBtn->setEnabled(true);
        m_btnsView->hide();
        m_tip2View->show();
        m_tip2View->raise();
        return;
    case State::CodeEntry:
        // The camera is let go before the code panel shows, and it is never restarted on this
        // page.
        releaseCamera();
        settingYzmView();
        return;
    case State::Refused:
        stopSpinner();
        for (QWidget* w : std::initializer_list<QWidget*>{m_loadingImage, m_checkingBtn, m_btnsView, m_tipSuccessView})
            w->hide();
        m_tipFailView->show();
        // Refused moves the tips, replaces the fail text and disables next. With the photo buttons
        // hidden, nothing further can be done on this page, and the delegate is told through
        // validateFailed.
        setTopValue(kRefusedTopValue);
        m_nextBtn->setEnabled(false);
        m_photoBtn->hide();
        m_failLabel->setTitle(QStringLiteral("人脸验证失败，禁止进入考试"));
        if (m_delegate)
            m_delegate->validateFailed();
        return;
    }
}

void SettingFaceCheckViewController::settingYzmView()
{
    m_secBackView->show();
    m_secView->show();
    m_secBackView->raise();
    m_nextBtn->raise();
    // Focus is taken from the code box and from whatever the window had focused, so no field holds
    // the keyboard when the panel appears.
    m_yzmLabel->clearFocus();
    if (QWidget* focused = window()->focusWidget())
        focused->clearFocus();
    // The phone number is read from user defaults at the moment the panel shows.
    m_phoneLabel->setText(SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("velmora_phone2")).toString());
}

void SettingFaceCheckViewController::yzmClick()
{
    m_flow->sendCode();
}

void SettingFaceCheckViewController::nextClick()
{
    // After proceed, presses do nothing.
    if (m_done)
        return;
    releaseCamera();
    // With the code panel hidden, next means the check passed or may be continued, so the page
    // goes on. With the panel shown, next submits the typed code, and the flow's codeAccepted
    // signal then calls proceed.
    if (m_secView->isHidden() || m_secBackView->isHidden()) {
        proceed();
        return;
    }
    m_flow->checkCode(m_yzmLabel->text());
}

void SettingFaceCheckViewController::proceed()
{
    if (m_done)
        return;
    m_done = true;
    releaseCamera();
    // Dropping both observers keeps skip messages and upload results from reaching a page that has
    // gone on.
    m_skipToken.reset();
    m_uploadToken.reset();
    // The wizard takes the page away: nothing of the page is used after this call.
    if (m_delegate)
        m_delegate->intoSecondPerspective();
}

void SettingFaceCheckViewController::lastClick()
{
    releaseCamera();
    // "-1" marks a page left before any attempt finished.
    if (m_faceState.isEmpty())
        m_faceState = QStringLiteral("-1");
    if (m_delegate)
        m_delegate->lastPageFromFaceCheck(m_faceState);
}

void SettingFaceCheckViewController::settingTips2View()
{
    // Shows the advice box above the other widgets, as MayContinue does.
    m_tip2View->show();
    m_tip2View->raise();
}

void SettingFaceCheckViewController::closeClick()
{
    m_tip2View->hide();
}

void SettingFaceCheckViewController::user_recevied_message2(const Notification& note)
{
    const QVariantMap& message = note.userInfo;
    const QVariantMap playload = message.value(QStringLiteral("playload")).toMap();
    // Only p2p messages whose payload cmd is skipface are read; every other message is ignored
    // without a log. The key is read as "playload", the name it has in the message.
    if (message.value(QStringLiteral("method")).toString() != QLatin1String("p2p")
        || playload.value(QStringLiteral("cmd")).toString() != QLatin1String("skipface"))
        return;
    // Only an invigilator may let the examinee past the check.
    if (message.value(QStringLiteral("senderRole")).toString() != QLatin1String("3")) {
        VLOG_WARN(QStringLiteral("face check: skip from a sender who is not an invigilator ignored"));
        return;
    }
    VLOG_INFO(QStringLiteral("face check: skipped by the invigilator"));
    proceed();
}

void SettingFaceCheckViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After proceed, no observers are registered again, even if the page is shown once more.
    if (m_done)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The isActive checks keep a repeated show from adding a second observer.
    if (!m_skipToken.isActive()) {
        m_skipToken = center.addObserver(
            QStringLiteral("user_recevied_face_setting"), [this](const Notification& n) { user_recevied_message2(n); },
            this);
    }
    // Upload results come from the storage client's thread; bound to the page they arrive on its thread.
    if (!m_uploadToken.isActive()) {
        m_uploadToken = center.addObserver(
            QStringLiteral("faceCheck_validateResult"), [this](const Notification& n) { m_flow->uploadFinished(n.object, n.userInfo); },
            this);
    }
}

void SettingFaceCheckViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides, such as the window being minimized, keep the observers. Only hides made
    // by the program drop them, and the next show adds them back.
    if (event->spontaneous())
        return;
    m_skipToken.reset();
    m_uploadToken.reset();
}

}  // namespace velmora
