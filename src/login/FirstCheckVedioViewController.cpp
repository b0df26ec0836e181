/*
 * The camera page: its constructor starts the camera test, routes the device manager's frames into
 * a rounded preview, lists cameras into the popup and checks the camera permission. OK stays
 * closed until a non-empty camera list arrives. Unlike the sound pages, this page owns its test,
 * and stopTest stops it at most once, whether from goOn, a program-driven hide or the destructor.
 * goOn also hides the banner, reopens OK and hands over through okVedioClick.
 */
#include "login/FirstCheckVedioViewController.h"

#include "platform/devices/DeviceManager.h"
#include "platform/devices/PermissionService.h"
#include "runtime/NotificationCenter.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/VideoFrameView.h"

#include <QHideEvent>
#include <QPainterPath>
#include <QRegion>

namespace velmora {

using platform::CaptureDevice;
using platform::DeviceManager;
using platform::MediaDevice;
using platform::MediaDeviceType;
using platform::PermissionService;
using platform::PermissionStatus;

FirstCheckVedioViewController::FirstCheckVedioViewController(QWidget* parent)
    : DeviceTestFrame(QStringLiteral("摄像头"), parent), m_deviceManager(&DeviceManager::shared())
{
    okButton()->setTitle(QStringLiteral("看得到"));
    noButton()->setTitle(QStringLiteral("看不到"));
    placeAnswerButtons(QRect(150, 300, 150, 36), QRect(340, 300, 150, 36), QRect(245, 352, 150, 24));

    m_vedioShowView = new VideoFrameView(this);
    m_vedioShowView->setObjectName(QStringLiteral("vedioShowView"));
    m_vedioShowView->setGeometry(140, 64, 340, 180);
    QPainterPath rounded;
    // The mask is built from the 340×180 rect set just above, so it has to follow setGeometry;
    // corners are rounded with radius 3.
    rounded.addRoundedRect(QRectF(m_vedioShowView->rect()), 3, 3);
    m_vedioShowView->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    // Placed here so that styleTip3View below styles the banner at this position.
    tip3View()->setGeometry(60, 252, 520, 32);
    buildTips(QStringLiteral("如果看不到画面，请检查摄像头是否已连接、是否被遮挡或被其他程序占用。"));

    m_isAuth = true;
    styleNoButton();
    closeOkButton();
    styleTip3View();
    styleTipsBtn();

    DeviceManager* devices = m_deviceManager;
    // Frames go straight from the device manager to the view, never through the page.
    connect(devices, &DeviceManager::cameraFrame, m_vedioShowView, &VideoFrameView::showFrame);
    connect(devices, &DeviceManager::devicesListed, this, [this](MediaDeviceType type, const QList<MediaDevice>& list) {
        if (type == MediaDeviceType::Camera)
            camerasListed(list);
    });
    // Marked running right after the start so that stopTest, the hide handler and the destructor
    // know there is a test to stop.
    devices->startCameraTest();
    m_testRunning = true;
    devices->listDevices(MediaDeviceType::Camera);
    observeAuthMessages();
    checkPermission();
}

FirstCheckVedioViewController::~FirstCheckVedioViewController()
{
    // Stops the test if neither goOn nor a hide has already done so.
    stopTest();
}

void FirstCheckVedioViewController::camerasListed(const QList<MediaDevice>& cameras)
{
    // A list that arrives after the page has left does nothing.
    if (isLeft())
        return;
    // Cleared before the empty check: an empty list leaves dataArray empty while the popup and OK
    // stay as they were.
    m_dataArray.clear();
    if (cameras.isEmpty())
        return;
    QStringList names;
    for (const MediaDevice& camera : cameras)
        names << camera.name;
    fillPopUp(names);
    m_dataArray = names;
    // OK opens on the first non-empty list; later lists open it again without harm.
    openOkButton();
}

void FirstCheckVedioViewController::checkPermission()
{
    PermissionService& permissions = PermissionService::shared();
    switch (permissions.status(CaptureDevice::Camera)) {
    case PermissionStatus::Authorized:
        return;
    case PermissionStatus::Restricted:
    case PermissionStatus::Denied:
        m_isAuth = false;
        // "2" names the camera in the alert; the microphone page posts "1".
        NotificationCenter::defaultCenter().post(QStringLiteral("appdelegate_alertString_auth"), {},
                                                 {{QStringLiteral("num"), QStringLiteral("2")}});
        return;
    case PermissionStatus::NotDetermined:
        connect(&permissions, &PermissionService::requestAnswered, this, [this](CaptureDevice device, bool granted) {
            if (device == CaptureDevice::Camera && !granted)
                m_isAuth = false;
        });
        permissions.request(CaptureDevice::Camera);
        return;
    }
}

QString FirstCheckVedioViewController::authHint() const
{
    return m_isAuth ? QString() : QStringLiteral("请去系统偏好设置-安全性与隐私-隐私中开启摄像头权限");
}

void FirstCheckVedioViewController::okClick()
{
    takeAnswer(QStringLiteral("1"), QStringLiteral("摄像头检测成功"));
}

void FirstCheckVedioViewController::cannotListenedClick()
{
    takeAnswer(QStringLiteral("0"), QStringLiteral("跳过摄像头检测"));
}

void FirstCheckVedioViewController::goOn()
{
    // The test stops before the delegate is told, so the wizard's next step never finds the camera
    // still running.
    stopTest();
    hideBanner();
    openOkButton();
    if (m_delegate)
        m_delegate->okVedioClick();
}

void FirstCheckVedioViewController::stopTest()
{
    // The QPointer is null if the manager has gone; the flag is cleared in either case.
    if (m_testRunning && m_deviceManager)
        m_deviceManager->stopCameraTest();
    m_testRunning = false;
}

void FirstCheckVedioViewController::hideEvent(QHideEvent* event)
{
    DeviceTestFrame::hideEvent(event);
    // Only a hide driven by the program stops the test; minimising the window keeps it running.
    if (!event->spontaneous())
        stopTest();
}

}  // namespace velmora
