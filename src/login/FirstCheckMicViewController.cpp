/*
 * The microphone page of the device-check wizard, built on SoundTestFrame: it fills the device
 * popup from microphone listings, checks the capture permission, and passes every volume choice to
 * the delegate rather than to the device. The wizard owns the test itself, so the page only stops
 * a stale one on a program-driven show. The permission result lands in m_isAuth, which authHint
 * turns into a hint, empty while the permission is not known to be refused. OK and skip both go
 * through takeAnswer, and the goOn override hands control back through okMicClick.
 */
#include "login/FirstCheckMicViewController.h"

#include "platform/devices/DeviceManager.h"
#include "platform/devices/PermissionService.h"
#include "runtime/Console.h"
#include "runtime/NotificationCenter.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QCheckBox>
#include <QShowEvent>
#include <QSlider>

namespace velmora {

using platform::CaptureDevice;
using platform::DeviceManager;
using platform::MediaDevice;
using platform::MediaDeviceType;
using platform::PermissionService;
using platform::PermissionStatus;

FirstCheckMicViewController::FirstCheckMicViewController(QWidget* parent)
    : SoundTestFrame(QStringLiteral("麦克风"), parent), m_deviceManager(&DeviceManager::shared())
{
    okButton()->setTitle(QStringLiteral("听得到"));
    noButton()->setTitle(QStringLiteral("听不到"));
    placeAnswerButtons(QRect(150, 300, 150, 36), QRect(340, 300, 150, 36), QRect(245, 352, 150, 24));

    m_autoBox = new QCheckBox(QStringLiteral("自动调节麦克风音量"), this);
    m_autoBox->setGeometry(140, 220, 340, 24);
    m_autoBox->setFont(ui::systemFont(13));
    // clicked, not toggled: only the examinee's own clicks run checkBtnClick, and a programmatic
    // setChecked does not.
    connect(m_autoBox, &QCheckBox::clicked, this, &FirstCheckMicViewController::checkBtnClick);
    buildTips(QStringLiteral("如果听不到自己的声音，请检查麦克风是否被静音或被其他程序占用，并确认耳机或音箱已连接。"));
    // The microphone page's banner keeps the look it is laid out with.
    styleTip3View();

    // Starts as granted; checkPermission and its request answer may only turn it false.
    m_isAuth = true;
    DeviceManager* devices = m_deviceManager;
    // devicesListed is shared by every test page, so lists of other device types, and any list
    // that arrives after the page has left, are dropped.
    connect(devices, &DeviceManager::devicesListed, this, [this](MediaDeviceType type, const QList<MediaDevice>& list) {
        if (type != MediaDeviceType::Microphone || isLeft())
            return;
        QStringList names;
        for (const MediaDevice& device : list)
            names << device.name;
        showDevices(names);
    });
    // The answer comes through the devicesListed handler above, so that connection has to exist
    // before this request.
    devices->listDevices(MediaDeviceType::Microphone);
    styleNoButton();
    styleNoSoundButton();
    closeOkButton();
    styleTipsBtn();
    observeAuthMessages();
    checkPermission();
}

void FirstCheckMicViewController::checkPermission()
{
    PermissionService& permissions = PermissionService::shared();
    // No default case: a status outside these three leaves m_isAuth true.
    switch (permissions.status(CaptureDevice::Microphone)) {
    case PermissionStatus::Authorized:
        return;
    case PermissionStatus::Restricted:
    case PermissionStatus::Denied:
        m_isAuth = false;
        // The "num" value names the device in the alert; the camera page posts "2".
        NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString_auth"), {},
                                                 {{QStringLiteral("num"), QStringLiteral("1")}});
        return;
    case PermissionStatus::NotDetermined:
        // Connected before the request so that even an immediate answer is caught; a grant changes
        // nothing, since m_isAuth is already true.
        connect(&permissions, &PermissionService::requestAnswered, this, [this](CaptureDevice device, bool granted) {
            if (device == CaptureDevice::Microphone && !granted)
                m_isAuth = false;
        });
        permissions.request(CaptureDevice::Microphone);
        return;
    }
}

void FirstCheckMicViewController::showEvent(QShowEvent* event)
{
    SoundTestFrame::showEvent(event);
    // The wizard starts a fresh test shortly after showing the page.
    if (!event->spontaneous() && m_deviceManager && !isLeft())
        m_deviceManager->stopMicrophoneTest();
}

QString FirstCheckMicViewController::authHint() const
{
    return m_isAuth ? QString() : QStringLiteral("请去系统偏好设置-安全性与隐私-隐私中开启麦克风权限");
}

void FirstCheckMicViewController::handOverEvent(TestEvent event)
{
    if (!m_delegate)
        return;
    // Success is reported as type 14; every other event is reported as the failure, type 15.
    if (event == TestEvent::Success)
        m_delegate->logEventMsg(QStringLiteral("enable_microphone"), QStringLiteral("14"),
                                QStringLiteral("麦克风-检测成功(软件检测)"));
    else
        m_delegate->logEventMsg(QStringLiteral("unable_microphone"), QStringLiteral("15"),
                                QStringLiteral("麦克风-检测失败(软件检测)"));
}

QString FirstCheckMicViewController::failureBannerText() const
{
    return QStringLiteral("检测到您的麦克风异常");
}

void FirstCheckMicViewController::applyVolume(double volume)
{
    // Once the page has left, slider and box changes no longer reach the wizard.
    if (m_delegate && !isLeft())
        m_delegate->sdSetMicVolumnMun(volume);
}

void FirstCheckMicViewController::sliderVolumeChanged(double volume)
{
    applyVolume(volume);
}

void FirstCheckMicViewController::checkBtnClick()
{
    // Checked sends kAutoVolume and locks the slider; unchecked sends the slider's current value,
    // so with the slider at 60 unchecking sends 60.
    const bool on = m_autoBox->isChecked();
    Console::line(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    lockMuteToggle(on);
    setSliderLocked(on);
    applyVolume(on ? kAutoVolume : settingVolumn()->value());
}

void FirstCheckMicViewController::okClick()
{
    // Status "1" marks a pass and "0" a skip; both take the same route out.
    takeAnswer(QStringLiteral("1"), QStringLiteral("麦克风检测成功"));
}

void FirstCheckMicViewController::cannotListenedClick()
{
    takeAnswer(QStringLiteral("0"), QStringLiteral("跳过麦克风检测"));
}

void FirstCheckMicViewController::goOn()
{
    // The wizard stops the test.
    if (m_delegate)
        m_delegate->okMicClick();
}

}  // namespace velmora
