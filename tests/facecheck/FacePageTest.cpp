/*
 * Face page tests against the fake gateway without a storage client. An upload shows up as a
 * "cos_uploadByFile" notification; the test answers it by posting "faceCheck_validateResult" with
 * that request's user info, then scripts the compare reply on the gateway. The tests cover the
 * page's states from preview through checking to pass, failed attempt, final refusal and SMS code
 * entry, and check that stale upload answers are ignored. They also cover the resend countdown
 * driven by the server clock and the invigilator's skip message.
 */
#include "FaceCheckTestSupport.h"

#include "models/FaceModel.h"
#include "network/storage/ObjectStorage.h"
#include "widgets/VideoFrameView.h"

#include <QLabel>
#include <QLineEdit>

using namespace velmora;
using namespace velmora::test;
using State = FaceCheckFlow::State;

namespace {

// The page without the storage client: uploads are seen as their requests and answered by hand.
class FacePage : public FacePageFixture {
protected:
    void SetUp() override
    {
        FacePageFixture::SetUp();
        // Every upload request is kept, so a test can answer an older one out of order. The token
        // is reset in TearDown before the page goes away.
        m_uploads = NotificationCenter::defaultCenter().addObserver(
            "cos_uploadByFile", [this](const Notification& n) { uploads << n; });
    }
    void TearDown() override
    {
        m_uploads.reset();
        FacePageFixture::TearDown();
    }
    // The storage client's answer to an upload (the latest by default), with the request's user info.
    void uploadStored(const QString& key = "exam/42/face_1.jpg", qsizetype upload = -1)
    {
        // A result in bucket "b" with the given key; an empty key counts as a failed upload.
        uploadAnswered(QVariant::fromValue(storage::PutObjectResult{"b", key, {}, {}}), upload);
    }
    void uploadAnswered(const QVariant& result, qsizetype upload = -1)
    {
        ASSERT_FALSE(uploads.isEmpty());
        // An index of -1 picks the latest upload; a smaller index answers an earlier photo late.
        const Notification& request = uploads.at(upload < 0 ? uploads.size() - 1 : upload);
        // Posting the request's own user info back is what lets the page match the answer to the
        // photo that started it.
        NotificationCenter::defaultCenter().post("faceCheck_validateResult", result, request.userInfo);
        settle();
    }
    // A photo that is stored and compared by its key; the compare gets the reply.
    void photoComparedWith(const QJsonObject& reply)
    {
        takePhoto();
        uploadStored();
        // This goes to the stored-key path, so it only fits pages opened without the "base64" face
        // type.
        ASSERT_TRUE(gateway.answer(kStoredCompare, reply));
    }
    void skip(const QVariant& role, const QString& method = "p2p", const QString& cmd = "skipface")
    {
        // The page acts only on method "p2p", senderRole 3 and cmd "skipface"; the other
        // combinations are posted to show they are ignored.
        NotificationCenter::defaultCenter().post(
            "user_recevied_face_setting", {},
            {{"method", method}, {"senderRole", role}, {"senderId", "inv-1"}, {"playload", QVariantMap{{"cmd", cmd}}}});
        settle();
    }

    QList<Notification> uploads;

private:
    ObserverToken m_uploads;
};

TEST_F(FacePage, LoadsWithTheExamineeThePreviewAndNextClosed)
{
    open();
    EXPECT_EQ(page->nameLabel()->text(), "张三");
    EXPECT_EQ(page->idcardLabel()->text(), "110101199001010000");
    // Started by the delay that open() advances past.
    EXPECT_TRUE(devices.cameraTestRunning);
    EXPECT_FALSE(page->nextBtn()->buttonEnabled());
    EXPECT_TRUE(visible(page->photoBtn()));
    EXPECT_FALSE(visible(page->secBackView()));
    EXPECT_FALSE(visible(page->tip2View()));
    Q_EMIT devices.cameraFrame(cameraPicture());
    EXPECT_EQ(page->faceView()->framesShown(), 1);
}

TEST_F(FacePage, PhotoGoesUpAsAFaceObjectAndIsComparedByItsStoredKey)
{
    // The paper type "1" comes back as the compare's type field.
    open(QString(), "1");
    takePhoto();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first().userInfo.value("cosType"), "face");
    const QByteArray jpeg = uploads.first().object.toByteArray();
    // The two bytes FF D8 open every JPEG, so the photo is sent JPEG-encoded.
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8"));
    EXPECT_EQ(page->flow().imageData(), jpeg);
    EXPECT_TRUE(visible(page->faceImageView()));
    EXPECT_TRUE(visible(page->checkingBtn()));
    EXPECT_TRUE(visible(page->remakeBtn()));
    EXPECT_FALSE(visible(page->photoBtn()));
    EXPECT_FALSE(visible(page->faceBtn()));
    EXPECT_TRUE(page->spinnerTurning());

    uploadStored("exam/42/face_7.jpg");
    const auto compares = gateway.sentTo(kStoredCompare);
    ASSERT_EQ(compares.size(), 1);
    // The stored compare sends an empty image64, the key from the upload result and the paper
    // type.
    EXPECT_EQ(compares.first().json(), (QJsonObject{{"image64", ""}, {"picUrl", "exam/42/face_7.jpg"}, {"type", "1"}}));
    EXPECT_TRUE(gateway.sentTo(kInlineCompare).isEmpty());
}

TEST_F(FacePage, Base64FaceTypeSendsThePhotoInline)
{
    open("base64");
    takePhoto();
    uploadStored("k.jpg");
    const auto compares = gateway.sentTo(kInlineCompare);
    ASSERT_EQ(compares.size(), 1);
    const QJsonObject body = compares.first().json();
    // The inline compare carries the exact JPEG bytes as Base64, and type "0" is the default paper
    // type from open().
    EXPECT_EQ(QByteArray::fromBase64(body.value("image64").toString().toLatin1()), page->flow().imageData());
    EXPECT_EQ(body.value("picUrl").toString(), "k.jpg");
    EXPECT_EQ(body.value("type").toString(), "0");
}

TEST_F(FacePage, NoPictureYetTakesNoPhoto)
{
    open();
    // No camera frame has arrived, so there is nothing to photograph: no upload, and the page
    // stays in Preview.
    click(page->photoBtn(), time.scheduler);
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(page->flow().state(), State::Preview);
}

TEST_F(FacePage, PassShowsTheNoticeAndWaitsForNext)
{
    open();
    photoComparedWith(compareReply(0));
    EXPECT_TRUE(visible(page->tipSuccessView()));
    EXPECT_FALSE(visible(page->btnsView()));
    EXPECT_FALSE(visible(page->tipFailView()));
    EXPECT_FALSE(page->spinnerTurning());
    EXPECT_TRUE(page->nextBtn()->buttonEnabled());
    EXPECT_EQ(page->faceState(), "0");
    EXPECT_EQ(wizard.proceeded, 0) << "nothing moves on by itself";

    // The second click proceeds no further: the page moves the wizard on only once.
    click(page->nextBtn(), time.scheduler);
    click(page->nextBtn(), time.scheduler);
    EXPECT_EQ(wizard.proceeded, 1);
    EXPECT_FALSE(devices.cameraTestRunning);
}

TEST_F(FacePage, RefusalThenPass)
{
    open();
    // Status 1 with policy "0" is a failed attempt, and the reply's message is shown as a toast.
    photoComparedWith(compareReply(1, "0", "请正对摄像头"));
    EXPECT_EQ(page->flow().state(), State::FailedAttempt);
    EXPECT_TRUE(visible(page->tipFailView()));
    EXPECT_TRUE(visible(page->photoBtn()));
    EXPECT_FALSE(visible(page->faceImageView())) << "the preview shows again";
    EXPECT_FALSE(visible(page->remakeBtn()));
    EXPECT_FALSE(page->nextBtn()->buttonEnabled());
    EXPECT_EQ(toaster.lines(), QStringList{"请正对摄像头"});
    EXPECT_EQ(page->faceState(), "1");

    photoComparedWith(compareReply(0));
    EXPECT_EQ(page->flow().state(), State::Passed);
    EXPECT_TRUE(page->nextBtn()->buttonEnabled());
    // The wizard hears the face state after every outcome: "1" for the failure, then "0" for the
    // pass.
    EXPECT_EQ(wizard.states, (QStringList{"1", "0"}));
}

TEST_F(FacePage, AnswersThatFailTheAttempt)
{
    struct Case {
        const char* name;
        QString faceType;
        std::function<void()> answer;
        State state;
        QStringList toasts;
    };
    // Upload failures end the attempt silently. An inline refusal ends it with a toast. A
    // stored-compare refusal toasts but leaves the page checking. A success without a status is a
    // failed attempt that toasts its "success" message. Status 2 with the unknown policy "7"
    // leaves the page checking without a toast.
    const Case cases[] = {
        {"upload without a key", "", [this] { uploadStored(""); }, State::FailedAttempt, {}},
        {"upload without a result", "",
         [this] { uploadAnswered(QVariant()); },
         State::FailedAttempt, {}},
        {"inline compare refused", "base64",
         [this] { uploadStored(); gateway.answer(kInlineCompare, refusal(500, "比对服务繁忙")); },
         State::FailedAttempt, {"比对服务繁忙"}},
        {"stored compare refused: the page keeps checking", "",
         [this] { uploadStored(); gateway.answer(kStoredCompare, refusal(500, "比对服务繁忙")); },
         State::Checking, {"比对服务繁忙"}},
        {"a success without a status is no pass", "",
         [this] { uploadStored(); gateway.answer(kStoredCompare, ok(QJsonObject{})); },
         State::FailedAttempt, {"success"}},
        {"an unknown policy changes nothing", "",
         [this] { uploadStored(); gateway.answer(kStoredCompare, compareReply(2, "7")); },
         State::Checking, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toaster.clear();
        open(c.faceType);
        takePhoto();
        c.answer();
        EXPECT_EQ(page->flow().state(), c.state);
        EXPECT_EQ(toaster.lines(), c.toasts);
        // The spinner turns exactly while the page is still checking.
        EXPECT_EQ(page->spinnerTurning(), c.state == State::Checking);
        EXPECT_FALSE(page->nextBtn()->buttonEnabled());
    }
}

TEST_F(FacePage, RetakePutsAsideTheAnswerOfTheOldPhoto)
{
    open();
    takePhoto();
    // Retaking drops the pending photo, so the late upload answer below starts no compare.
    click(page->remakeBtn(), time.scheduler);
    EXPECT_EQ(page->flow().state(), State::Preview);
    EXPECT_TRUE(visible(page->photoBtn()));
    EXPECT_FALSE(visible(page->faceImageView()));
    EXPECT_FALSE(page->spinnerTurning());
    uploadStored();
    EXPECT_TRUE(gateway.sentTo(kStoredCompare).isEmpty());
    EXPECT_EQ(page->flow().state(), State::Preview);
}

TEST_F(FacePage, OnlyTheUploadOfThePhotoOnScreenIsCompared)
{
    QImage second = cameraPicture();
    // A different colour gives different JPEG bytes, so the two uploads can be told apart.
    second.fill(QColor(40, 60, 200));
    for (const QString& faceType : {QString(), QStringLiteral("base64")}) {
        SCOPED_TRACE(faceType.isEmpty() ? "by the stored photo" : "with the photo inline");
        const QString comparePath = faceType.isEmpty() ? kStoredCompare : kInlineCompare;
        uploads.clear();
        gateway.sent.clear();
        open(faceType);
        takePhoto();
        click(page->remakeBtn(), time.scheduler);
        Q_EMIT devices.cameraFrame(second);
        click(page->photoBtn(), time.scheduler);
        ASSERT_EQ(uploads.size(), 2);
        const QByteArray onScreen = uploads.at(1).object.toByteArray();
        ASSERT_NE(onScreen, uploads.at(0).object.toByteArray());

        // The first photo's upload finishes late, after the second photo was taken: nothing is compared.
        uploadStored("exam/42/face_first.jpg", 0);
        EXPECT_TRUE(gateway.sentTo(comparePath).isEmpty());
        EXPECT_EQ(page->flow().state(), State::Checking);

        // The first upload answered again after the second changes nothing: only the key of the
        // photo on screen is compared.
        uploadStored("exam/42/face_second.jpg", 1);
        uploadStored("exam/42/face_first.jpg", 0);
        const auto compares = gateway.sentTo(comparePath);
        ASSERT_EQ(compares.size(), 1);
        EXPECT_EQ(compares.first().json().value("picUrl").toString(), "exam/42/face_second.jpg");
        if (!faceType.isEmpty()) {
            EXPECT_EQ(QByteArray::fromBase64(compares.first().json().value("image64").toString().toLatin1()), onScreen);
        }
        ASSERT_TRUE(gateway.answer(comparePath, compareReply(0)));
        EXPECT_EQ(page->flow().state(), State::Passed);
    }
}

TEST_F(FacePage, FinalFailureMayContinue)
{
    open();
    // Status 2 with policy "0" is a final failure that still lets the examinee go on, with the tip
    // panel shown.
    photoComparedWith(compareReply(2, "0"));
    EXPECT_TRUE(page->nextBtn()->buttonEnabled());
    EXPECT_FALSE(visible(page->btnsView()));
    EXPECT_TRUE(visible(page->tip2View()));
    click(page->nextBtn(), time.scheduler);
    EXPECT_EQ(wizard.proceeded, 1);
}

TEST_F(FacePage, FinalRefusalTellsTheWizardAndOnlyTheInvigilatorLetsThrough)
{
    open();
    photoComparedWith(compareReply(2, "2"));
    EXPECT_EQ(page->failLabel()->title(), "人脸验证失败，禁止进入考试");
    EXPECT_TRUE(visible(page->tipFailView()));
    EXPECT_FALSE(visible(page->btnsView()));
    EXPECT_FALSE(visible(page->photoBtn()));
    EXPECT_FALSE(page->spinnerTurning());
    // The refusal layout moves the top of the page to this fixed value.
    EXPECT_EQ(page->topValue(), SettingFaceCheckViewController::kRefusedTopValue);
    EXPECT_FALSE(page->nextBtn()->buttonEnabled());
    EXPECT_EQ(wizard.refusals, 1);
    click(page->nextBtn(), time.scheduler);
    EXPECT_EQ(wizard.proceeded, 0);

    // Only the invigilator's skip moves on from a refusal.
    skip("3");
    EXPECT_EQ(wizard.proceeded, 1);
}

TEST_F(FacePage, SmsFallbackOverlayWithThePhoneAndACodeFieldForDigits)
{
    open();
    photoComparedWith(compareReply(2, "1"));
    // The camera is stopped while the examinee enters the code.
    EXPECT_FALSE(devices.cameraTestRunning) << "the camera stops for the code";
    EXPECT_TRUE(visible(page->secBackView()));
    EXPECT_TRUE(visible(page->secView()));
    EXPECT_EQ(page->phoneLabel()->text(), "13800000000");
    EXPECT_FALSE(page->nextBtn()->buttonEnabled());

    // The field's validator drops the letter, leaving "123". Any code enables next, and clearing
    // the field disables it again.
    typeInto(page->yzmLabel(), "12a3");
    EXPECT_EQ(page->yzmLabel()->text(), "123");
    EXPECT_TRUE(page->nextBtn()->buttonEnabled());
    page->yzmLabel()->clear();
    EXPECT_FALSE(page->nextBtn()->buttonEnabled());
}

TEST_F(FacePage, ResendCountdownFollowsTheServerClockForTwoMinutes)
{
    open();
    photoComparedWith(compareReply(2, "1"));
    ThreeStateButton* resend = page->yzmBtn();
    const QString firstTitle = resend->title();
    click(resend, time.scheduler);
    ASSERT_TRUE(gateway.answer(kSendCode, ok()));
    EXPECT_FALSE(resend->buttonEnabled());
    EXPECT_EQ(resend->title(), firstTitle) << "the title changes from the first tick on";
    EXPECT_EQ(page->flow().codeSentAt(), kServerStart);

    // The code is stamped with the server time, which follows uptime in whole seconds. Trace: at
    // 0.8 s the uptime is still 1000, so 120 s are left. At 1.6 s it reads 1001, so 119 s. At
    // 120.0 s it reads 1120, so 0 s, and at 120.8 s it still reads 1120. At 121.6 s it reads 1121
    // and the countdown ends.
    advance(std::chrono::milliseconds(800));
    EXPECT_EQ(resend->title(), "重发(120s)");
    advance(std::chrono::milliseconds(800));
    EXPECT_EQ(resend->title(), "重发(119s)");
    advance(std::chrono::milliseconds(118400));  // 120.0 s after sending
    EXPECT_EQ(resend->title(), "重发(0s)");
    EXPECT_FALSE(resend->buttonEnabled());
    advance(std::chrono::milliseconds(800));
    EXPECT_EQ(resend->title(), "重发(0s)");
    advance(std::chrono::milliseconds(800));  // 121.6 s: the clock reads 121 s
    EXPECT_EQ(resend->title(), "重发验证码");
    EXPECT_TRUE(resend->buttonEnabled());
    EXPECT_FALSE(page->flow().resendTicking());

    // A refused send changes nothing but shows why.
    click(resend, time.scheduler);
    // A refused send leaves the button enabled, so the examinee can try again.
    ASSERT_TRUE(gateway.answer(kSendCode, refusal(500, "发送太频繁")));
    EXPECT_TRUE(resend->buttonEnabled());
    EXPECT_EQ(toaster.lines().last(), "发送太频繁");
}

TEST_F(FacePage, WrongCodeKeepsTheOverlayAndTheRightOneGoesOn)
{
    open();
    photoComparedWith(compareReply(2, "1"));
    typeInto(page->yzmLabel(), "111111");
    click(page->nextBtn(), time.scheduler);
    // The second click comes while the first check is still unanswered, so no second request is
    // sent.
    click(page->nextBtn(), time.scheduler);
    ASSERT_EQ(gateway.sentTo(kCheckCode).size(), 1) << "one check at a time";
    // The code goes in the query string, not in a JSON body.
    EXPECT_EQ(gateway.sentTo(kCheckCode).first().query().queryItemValue("code"), "111111");
    ASSERT_TRUE(gateway.answer(kCheckCode, refusal(500, "验证码错误")));
    EXPECT_EQ(toaster.lines().last(), "验证码错误");
    EXPECT_TRUE(visible(page->secView()));
    EXPECT_EQ(wizard.proceeded, 0);

    // setText bypasses the key events; the field still counts as filled for next.
    page->yzmLabel()->setText("424242");
    click(page->nextBtn(), time.scheduler);
    ASSERT_TRUE(gateway.answer(kCheckCode, ok()));
    EXPECT_EQ(wizard.proceeded, 1);
}

TEST_F(FacePage, SkipIsObeyedOnlyFromAnInvigilatorWithOrWithoutTheOverlay)
{
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay);
        wizard = RecordingFaceWizard();
        open();
        if (overlay)
            photoComparedWith(compareReply(2, "1"));
        // Role "0", no role, method "chat" and command "skip2view" are each ignored.
        skip("0");
        skip(QVariant(), "p2p");
        skip("3", "chat");
        skip("3", "p2p", "skip2view");
        EXPECT_EQ(wizard.proceeded, 0);
        // An integer role 3 is accepted the same as the string "3".
        skip(3);
        EXPECT_EQ(wizard.proceeded, 1);
        EXPECT_TRUE(gateway.sentTo(kCheckCode).isEmpty()) << "the skip sends no code";
        EXPECT_FALSE(devices.cameraTestRunning);
        // A second skip after the page has moved on does nothing more.
        skip("3");
        EXPECT_EQ(wizard.proceeded, 1);
    }
}

TEST_F(FacePage, SkipReachesOnlyAShownPage)
{
    // A page never shown, and one shown and then hidden, both ignore the skip.
    auto early = std::make_unique<SettingFaceCheckViewController>();
    early->setDelegate(&wizard);
    skip("3");
    EXPECT_EQ(wizard.proceeded, 0) << "not shown yet";
    early->show();
    early->hide();
    skip("3");
    EXPECT_EQ(wizard.proceeded, 0) << "left the screen";
}

TEST_F(FacePage, NoCameraLogsAndPhotosYieldNothingButTheSkipWorks)
{
    // Without a camera the camera test never starts and the photo button yields no upload.
    devices.devices.clear();
    open();
    EXPECT_FALSE(devices.cameraTestRunning);
    takePhoto();
    EXPECT_TRUE(uploads.isEmpty());
    skip("3");
    EXPECT_EQ(wizard.proceeded, 1);
}

TEST_F(FacePage, TipPanelOpensAndCloses)
{
    open();
    // The tip panel is opened and closed directly through the page's own methods, without clicks.
    page->settingTips2View();
    EXPECT_TRUE(visible(page->tip2View()));
    page->closeClick();
    EXPECT_FALSE(visible(page->tip2View()));
}

}  // namespace
