/*
 * Renders the speaker, microphone and camera pages with the default font and prepared device data,
 * and saves each as a picture for a look by eye. Each page is settled before it is grabbed, so
 * listings and volumes are already shown.
 */
#include "DevicePagesTestSupport.h"

#include "common/WidgetTesting.h"
#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckVedioViewController.h"
#include "login/FirstCheckViewController.h"
#include "widgets/UiTheme.h"

#include <QImage>
#include <QPainter>

using namespace velmora;
using namespace velmora::test;
using platform::MediaDeviceType;

namespace {

class DevicePagesScreenshots : public DevicePagesFixture {
protected:
    // A grab whose size differs from the frame's fixed width and height fails the test. The
    // picture is still written, because EXPECT does not stop the test.
    void save(QWidget& page, const char* name)
    {
        const QImage shot = page.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(DeviceTestFrame::kWidth, DeviceTestFrame::kHeight));
        EXPECT_TRUE(shot.save(screenshotPath(QString::fromLatin1(name))));
    }
};

// Each page as the examinee sees it, saved under the build folder for a look by eye.
TEST_F(DevicePagesScreenshots, EachPage)
{
    ui::applyDefaultFont(*qApp);
    setDevices(MediaDeviceType::Speaker, {"内置扬声器"});
    setDevices(MediaDeviceType::Camera, {"内置摄像头"});
    devices.volumes = {{MediaDeviceType::Speaker, 60}};

    FirstCheckViewController speaker;
    settle();
    Q_EMIT devices.speakerTestLevel(48);
    save(speaker, "devicepage_speaker.png");

    // No microphone listed: the banner.
    FirstCheckMicViewController mic;
    settle();
    mic.initSetVloumn(35);
    save(mic, "devicepage_microphone_none.png");
    mic.settingTips2View();
    save(mic, "devicepage_microphone_tips.png");

    FirstCheckVedioViewController camera;
    settle();
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(60, 90, 120));
    // A lighter block on a plain background makes it visible in the picture that the frame was
    // drawn.
    QPainter(&picture).fillRect(120, 40, 80, 100, QColor(230, 200, 170));
    Q_EMIT devices.cameraFrame(picture);
    save(camera, "devicepage_camera.png");
}

}  // namespace
