/*
 * The speaker page: it plays kSoundPath on the current output, lists speakers into the popup,
 * loads the speaker's volume into the slider, and passes the playback levels to sdSetVloumn.
 * Unlike the microphone page, it sets the speaker volume itself and then also tells the delegate.
 * leave is the one exit for both OK and skip: it runs only once, stops the test, cuts every
 * device-manager connection and the auth observer, logs, and calls the delegate's okClick. A
 * program-driven hide stops the test and the auth observer but keeps the connections.
 */
#include "login/FirstCheckViewController.h"

#include "platform/devices/DeviceManager.h"
#include "widgets/ThreeStateButton.h"

#include <QHideEvent>

#include <cmath>

namespace velmora {

using platform::DeviceManager;
using platform::MediaDevice;
using platform::MediaDeviceType;

// A Qt resource path, compiled into the application.
const QString FirstCheckViewController::kSoundPath = QStringLiteral(":/sounds/speaker-test.wav");

FirstCheckViewController::FirstCheckViewController(QWidget* parent)
    : SoundTestFrame(QStringLiteral("扬声器"), parent), m_deviceManager(&DeviceManager::shared())
{
    okButton()->setTitle(QStringLiteral("听得到"));
    noButton()->setTitle(QStringLiteral("听不到"));
    placeAnswerButtons(QRect(150, 300, 150, 36), QRect(340, 300, 150, 36), QRect(245, 352, 150, 24));

    DeviceManager* devices = m_deviceManager;
    connect(devices, &DeviceManager::devicesListed, this, [this](MediaDeviceType type, const QList<MediaDevice>& list) {
        if (type != MediaDeviceType::Speaker || isLeft())
            return;
        QStringList names;
        for (const MediaDevice& device : list)
            names << device.name;
        showDevices(names);
    });
    connect(devices, &DeviceManager::volumeRead, this, [this](MediaDeviceType type, int volume) {
        if (type == MediaDeviceType::Speaker)
            initSetVloumn(volume);
    });
    // Playback levels go straight to the frame's sdSetVloumn, with no type check.
    connect(devices, &DeviceManager::speakerTestLevel, this, &FirstCheckViewController::sdSetVloumn);

    devices->listDevices(MediaDeviceType::Speaker);
    styleNoButton();
    styleNoSoundButton();
    closeOkButton();
    styleTip3View();
    styleTipsBtn();
    observeAuthMessages();
    // Started only after all connections are in place, so the first level and the volume answer
    // both reach the page.
    devices->startSpeakerTest(kSoundPath);
    m_testRunning = true;
    devices->readVolume(MediaDeviceType::Speaker);
}

FirstCheckViewController::~FirstCheckViewController()
{
    stopTest();
}

QString FirstCheckViewController::authHint() const
{
    // The same hint in every case, since this page keeps no permission state.
    return QStringLiteral("请去系统偏好设置-安全性与隐私-隐私中开启扬声器权限");
}

void FirstCheckViewController::handOverEvent(TestEvent event)
{
    if (!m_delegate)
        return;
    if (event == TestEvent::Success)
        m_delegate->logEventMsg(QStringLiteral("onsound"), QStringLiteral("12"), QStringLiteral("扬声器-检测成功(软件检测)"));
    else
        m_delegate->logEventMsg(QStringLiteral("offsound"), QStringLiteral("13"), QStringLiteral("扬声器-检测失败(软件检测)"));
}

QString FirstCheckViewController::failureBannerText() const
{
    return QStringLiteral("检测到您的扬声器异常");
}

void FirstCheckViewController::applyVolume(double volume)
{
    if (m_deviceManager)
        m_deviceManager->setVolume(MediaDeviceType::Speaker, static_cast<int>(std::trunc(volume)));
}

void FirstCheckViewController::sliderVolumeChanged(double volume)
{
    applyVolume(volume);
    if (m_delegate)
        m_delegate->sdSetVolumnMun(volume);
}

void FirstCheckViewController::okClick()
{
    leave(QStringLiteral("1"), QStringLiteral("扬声器检测成功"));
}

void FirstCheckViewController::cannotListenedClick()
{
    leave(QStringLiteral("0"), QStringLiteral("跳过扬声器检测"));
}

void FirstCheckViewController::leave(const QString& status, const QString& desc)
{
    // A second click, or a skip after OK, does nothing.
    if (isLeft())
        return;
    markLeft();
    // Must come before the pointer is cleared: stopTest with a null manager would not stop the
    // sound.
    stopTest();
    if (m_deviceManager)
        disconnect(m_deviceManager, nullptr, this, nullptr);
    m_deviceManager = nullptr;
    stopObservingAuthMessages();
    sendBehaviourLog(status, desc);
    if (m_delegate)
        m_delegate->okClick();
}

void FirstCheckViewController::stopTest()
{
    if (m_testRunning && m_deviceManager)
        m_deviceManager->stopSpeakerTest();
    m_testRunning = false;
}

void FirstCheckViewController::hideEvent(QHideEvent* event)
{
    SoundTestFrame::hideEvent(event);
    if (event->spontaneous())
        return;
    stopTest();
    stopObservingAuthMessages();
}

}  // namespace velmora
