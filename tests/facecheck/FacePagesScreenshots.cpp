/*
 * Saves PNG images of the face page in preview, passed, refused and SMS states, and of the
 * second-view pairing and download pages. Each state is reached as in the other tests: a camera
 * frame, a photo click, the last upload answered with its own user info, then a scripted compare
 * reply. Each open() replaces the page, so every state starts from a fresh preview.
 */
#include "FaceCheckTestSupport.h"

#include "common/WidgetTesting.h"
#include "login/DownloadViewController.h"
#include "login/SettingSecondPerspectiveViewController.h"
#include "network/storage/ObjectStorage.h"
#include "widgets/UiTheme.h"

#include <QLineEdit>
#include <QPainter>

using namespace velmora;
using namespace velmora::test;

namespace {

class FacePagesScreenshots : public FacePageFixture {
protected:
    void SetUp() override
    {
        FacePageFixture::SetUp();
        m_uploads = NotificationCenter::defaultCenter().addObserver(
            "cos_uploadByFile", [this](const Notification& n) { lastUpload = n.userInfo; });
    }
    void TearDown() override
    {
        m_uploads.reset();
        FacePageFixture::TearDown();
    }
    static void save(QWidget& page, const char* name)
    {
        EXPECT_TRUE(page.grab().toImage().save(screenshotPath(QString::fromLatin1(name))));
    }
    static QImage face()
    {
        // A darker background with a skin-coloured block in the middle, so the saved photo reads
        // as a face.
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(QColor(60, 90, 120));
        QPainter(&picture).fillRect(120, 40, 80, 100, QColor(230, 200, 170));
        return picture;
    }
    void comparedWith(const QJsonObject& reply)
    {
        Q_EMIT devices.cameraFrame(face());
        click(page->photoBtn(), time.scheduler);
        // The answer reuses the user info of the latest upload, so the page takes it for the photo
        // on screen.
        NotificationCenter::defaultCenter().post("faceCheck_validateResult",
                                                 QVariant::fromValue(storage::PutObjectResult{"b", "k.jpg", {}, {}}),
                                                 lastUpload);
        settle();
        gateway.answer(kStoredCompare, reply);
    }
    QVariantMap lastUpload;

private:
    ObserverToken m_uploads;
};

// The pages as the examinee sees them, saved under the build folder for a look by eye.
TEST_F(FacePagesScreenshots, EachState)
{
    // The default font is applied so the images show the text as the app renders it.
    ui::applyDefaultFont(*qApp);
    open();
    Q_EMIT devices.cameraFrame(face());
    save(*page, "facepage_preview.png");
    comparedWith(compareReply(0));
    save(*page, "facepage_passed.png");
    open();
    comparedWith(compareReply(2, "2"));
    save(*page, "facepage_refused.png");
    open();
    comparedWith(compareReply(2, "1"));
    typeInto(page->yzmLabel(), "1234");
    save(*page, "facepage_sms.png");

    SettingSecondPerspectiveViewController pairing;
    pairing.show();
    settle();
    // The pairing page shows the code from this reply.
    gateway.answer("examinee/2view/authurl", ok(QJsonObject{{"code", "665544"}}));
    save(pairing, "secondview_pairing.png");
    DownloadViewController panel;
    // The download panel is given two addresses before it is grabbed.
    panel.setEwm("https://a.test/app.apk", "https://i.test/app");
    save(panel, "secondview_download.png");
}

}  // namespace
