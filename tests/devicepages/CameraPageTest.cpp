/*
 * Tests the camera page of the device checks against the fixture's fake device manager, fake
 * permission service and recording wizard. Each test builds a FirstCheckVedioViewController and
 * lets queued answers arrive. It then drives the page with clicks, emitted camera frames, show and
 * hide, or by destroying it. It checks the fake camera test's flags and counters, the wizard's
 * recorded calls and the behaviour logs that reached the gateway. The permission table also runs
 * the microphone page, checking posted auth alerts, requests to the permission service and the
 * toast a click on the closed OK shows.
 */
#include "DevicePagesTestSupport.h"

#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckVedioViewController.h"
#include "widgets/VideoFrameView.h"

#include <QComboBox>
#include <QImage>

#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using platform::CaptureDevice;
using platform::MediaDeviceType;
using platform::PermissionStatus;

namespace {

// open() replaces any earlier page with a fresh one and settles, so the device listing has arrived
// before a test looks. The fixture keeps ownership, so a test decides when the page is destroyed
// by calling page.reset().
class CameraPage : public DevicePagesFixture {
protected:
    FirstCheckVedioViewController* open()
    {
        page = std::make_unique<FirstCheckVedioViewController>();
        page->setDelegate(&wizard);
        settle();
        return page.get();
    }
    std::unique_ptr<FirstCheckVedioViewController> page;
};

TEST_F(CameraPage, ListedCamerasOpenOkAtOnceAndNoneKeepsItClosedQuietly)
{
    // Two cases: two cameras listed, then none at all. The empty list is the edge case, where the
    // test still runs but OK must stay closed.
    const QStringList cases[] = {{"内置摄像头", "USB 摄像头"}, {}};
    for (const QStringList& names : cases) {
        SCOPED_TRACE(names.size());
        setDevices(MediaDeviceType::Camera, names);
        open();
        // The camera test is started in both cases, even when no camera was listed.
        EXPECT_TRUE(devices.cameraTestRunning);
        EXPECT_EQ(page->dataArray(), names);
        EXPECT_EQ(page->vedioDeviceInputBtn()->count(), names.size());
        // Unlike the sound pages, OK opens as soon as a camera is listed, with no level to wait
        // for: enabled for 2 names, closed for 0.
        EXPECT_EQ(page->okButton()->buttonEnabled(), !names.isEmpty());
        EXPECT_TRUE(page->noButton()->buttonEnabled());
        EXPECT_FALSE(page->tip3View()->isVisibleTo(page.get())) << "no banner for the camera";
        EXPECT_TRUE(wizard.events.isEmpty()) << "the camera page sends no event";
        // Destroying the page before the next case means each case starts with a fresh page;
        // setDevices replaces the list, it does not add to it.
        page.reset();
    }
}

TEST_F(CameraPage, PicturesOfTheTestShowInThePage)
{
    open();
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // One emitted frame must give exactly one frame drawn by the page's video view.
    Q_EMIT devices.cameraFrame(picture);
    EXPECT_EQ(page->vedioShowView()->framesShown(), 1);
}

TEST_F(CameraPage, BothAnswersStopTheTestAndGoOnWithTheirOwnLog)
{
    struct Case {
        bool ok;
        QJsonObject log;
    };
    // OK expects status "1" and skip expects "0", each with its own description.
    const Case cases[] = {{true, behaviourLog("1", "摄像头检测成功")}, {false, behaviourLog("0", "跳过摄像头检测")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok);
        // The gateway's parallel url and body lists and the whole wizard are reset, so the counts
        // below see only this case.
        gateway.urls.clear();
        gateway.bodies.clear();
        wizard = RecordingWizard();
        setDevices(MediaDeviceType::Camera, {"内置摄像头"});
        open();
        ThreeStateButton* answer = c.ok ? page->okButton() : page->noButton();
        // The same button is clicked twice, and the second click must add neither a log nor a
        // wizard call.
        click(answer);
        click(answer);
        // cameraOks is 1 in both cases: skipping also goes on through okVedioClick.
        EXPECT_EQ(wizard.cameraOks, 1);
        EXPECT_EQ(behaviourLogs(), QList<QJsonObject>{c.log});
        EXPECT_FALSE(devices.cameraTestRunning);
        EXPECT_TRUE(wizard.events.isEmpty());
        page.reset();
    }
}

TEST_F(CameraPage, ListingThatFinishesAfterThePageWasLeftChangesNothing)
{
    // No settle between creating the page and the click, so the listing is still pending when the
    // page is left.
    setDevices(MediaDeviceType::Camera, {"内置摄像头"});
    page = std::make_unique<FirstCheckVedioViewController>();
    page->setDelegate(&wizard);
    click(page->noButton());
    // Only now does the listing answer, and the left page must ignore it.
    settle();
    EXPECT_TRUE(page->dataArray().isEmpty());
    EXPECT_EQ(page->vedioDeviceInputBtn()->count(), 0);
    // The stop count is taken before destruction: destroying a page that was already left must not
    // stop the camera test again.
    const int stops = devices.cameraTestStops;
    page.reset();
    EXPECT_EQ(devices.cameraTestStops, stops) << "a later page's camera test is not stopped";
}

TEST_F(CameraPage, LeavingTheScreenStopsTheTest)
{
    open();
    // Hiding the page is enough to stop the test; destruction is not needed.
    page->show();
    page->hide();
    EXPECT_FALSE(devices.cameraTestRunning);
}

// Microphone and camera pages against every permission state.
TEST_F(CameraPage, PermissionTable)
{
    struct Case {
        CaptureDevice device;
        PermissionStatus status;
        bool grantOnRequest;
        // Each expected "num" value of the auth alerts posted through the notification centre, in
        // order.
        QStringList alertNums;  // prompts posted
        bool requested;
        bool isAuth;
    };
    // Authorized neither asks nor alerts. Denied and Restricted post an alert ("1" on the
    // microphone page, "2" on the camera page) without asking. NotDetermined asks once, and
    // grantOnRequest decides whether the page ends up authorised.
    const Case cases[] = {
        {CaptureDevice::Microphone, PermissionStatus::Authorized, true, {}, false, true},
        {CaptureDevice::Microphone, PermissionStatus::Denied, true, {"1"}, false, false},
        {CaptureDevice::Microphone, PermissionStatus::Restricted, true, {"1"}, false, false},
        {CaptureDevice::Microphone, PermissionStatus::NotDetermined, true, {}, true, true},
        {CaptureDevice::Microphone, PermissionStatus::NotDetermined, false, {}, true, false},
        {CaptureDevice::Camera, PermissionStatus::Authorized, true, {}, false, true},
        {CaptureDevice::Camera, PermissionStatus::Denied, true, {"2"}, false, false},
        {CaptureDevice::Camera, PermissionStatus::Restricted, true, {"2"}, false, false},
        {CaptureDevice::Camera, PermissionStatus::NotDetermined, true, {}, true, true},
        {CaptureDevice::Camera, PermissionStatus::NotDetermined, false, {}, true, false},
    };
    for (const Case& c : cases) {
        const bool isMic = c.device == CaptureDevice::Microphone;
        SCOPED_TRACE(testing::Message() << (isMic ? "microphone " : "camera ") << int(c.status) << " grant "
                                        << c.grantOnRequest);
        // All recorders are cleared, and the permission service knows only this case's device
        // status.
        authAlerts.clear();
        toaster.clear();
        permissions.requests.clear();
        permissions.statuses = {{c.device, c.status}};
        permissions.grantOnRequest = c.grantOnRequest;

        std::unique_ptr<DeviceTestFrame> shown;
        if (isMic)
            shown = std::make_unique<FirstCheckMicViewController>();
        else
            shown = std::make_unique<FirstCheckVedioViewController>();
        // settle lets the page's permission check and any asynchronous request answer arrive
        // before counting.
        settle();

        QStringList nums;
        for (const QVariantMap& alert : authAlerts)
            nums << alert.value("num").toString();
        EXPECT_EQ(nums, c.alertNums);
        // As vectors: Qt 6.4 compares two empty lists of an enum with memcmp on null pointers.
        const std::vector<CaptureDevice> requested(permissions.requests.begin(), permissions.requests.end());
        // A NotDetermined status must give exactly one request, for this case's device; every
        // other status gives none.
        EXPECT_EQ(requested, c.requested ? std::vector<CaptureDevice>{c.device} : std::vector<CaptureDevice>{});

        // A click on the closed OK tells where to allow the device, once the permission is refused.
        click(shown->okButton());
        const QString hint = isMic ? "请去系统偏好设置-安全性与隐私-隐私中开启麦克风权限"
                                   : "请去系统偏好设置-安全性与隐私-隐私中开启摄像头权限";
        // The toast appears only when the page ended unauthorised, which includes NotDetermined
        // with the request refused.
        EXPECT_EQ(toaster.lines(), c.isAuth ? QStringList{} : QStringList{hint});
    }
}

}  // namespace
