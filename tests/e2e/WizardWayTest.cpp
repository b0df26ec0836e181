// The way on from the login, end to end on a real X server: the device-check window on the demo
// devices, the notice, the entry page joining a paper against the stand-in (messaging channel and
// object storage), the pledge, the face check where the exam asks for one, the hand-over to the
// exam window, and in it the countdown, the stand-in's sample exam page and an invigilator's
// forced submit.

#include "WizardWayFixture.h"

namespace velmora::e2e {
namespace {

TEST_F(WizardWayTest, WalksTheWizardIntoTheExamUntilAForcedSubmit)
{
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(awaitWizardWindow());
    EXPECT_FALSE(login->window()->isVisible());
    ASSERT_NO_FATAL_FAILURE(passDeviceTests(true));

    // The formal paper's notice: its text shown, its script not run, its link not followed.
    ASSERT_TRUE(waitUntil([&] { return wizard()->noticeVC() != nullptr; }));
    auto* notice = wizard()->noticeVC();
    ASSERT_NE(notice->webView(), nullptr);
    EXPECT_TRUE(notice->webView()->isVisible());
    const QString noticeText = notice->webView()->toPlainText();
    EXPECT_TRUE(noticeText.contains(QStringLiteral("正式考试须知"))) << noticeText.toStdString();
    EXPECT_TRUE(noticeText.contains(QStringLiteral("考试说明")));
    EXPECT_FALSE(noticeText.contains(QStringLiteral("脚本运行了")));
    saveWindow(window, QStringLiteral("7_notice"));
    click(notice->nextBtn());

    // The entry page: the mock paper is open, the formal one counts down; the mock paper is joined.
    ThreeStateButton* mockButton = awaitMockPaper();
    ASSERT_NE(mockButton, nullptr) << diagnostics();
    auto* entry = wizard()->intoVC();
    ASSERT_TRUE(waitUntil([&] { return entry->joinFormalInterviewBtn()->text().contains(QStringLiteral("分")); }, 5s))
        << "the formal paper counts down: " << entry->joinFormalInterviewBtn()->text().toStdString();
    saveWindow(window, QStringLiteral("8_entry"));
    click(mockButton);

    ASSERT_TRUE(waitUntil([&] { return wizard()->agreeVC() != nullptr; }, 20s)) << diagnostics();
    EXPECT_TRUE(waitUntil([&] { return serverLines.contains(QStringLiteral("ws <- auth accepted")); }, 10s))
        << "the messaging channel is logged in\n" << diagnostics();
    const auto storage = delegate->cosModel();
    ASSERT_NE(storage, nullptr) << "the object storage is configured";
    EXPECT_EQ(storage->bucket, QStringLiteral("velmora-local"));

    // The pledge: its text shown without running its script; the stand-in records the report.
    auto* pledge = wizard()->agreeVC();
    ASSERT_NE(pledge->webView(), nullptr);
    EXPECT_TRUE(pledge->webView()->isVisible());
    EXPECT_FALSE(pledge->webView()->toPlainText().contains(QStringLiteral("脚本运行了")));
    ASSERT_NO_FATAL_FAILURE(openMockExamIn(kExamOpensIn));
    ASSERT_NO_FATAL_FAILURE(acceptPledge(true));

    ASSERT_NO_FATAL_FAILURE(expectOneHandOver());
    ASSERT_NO_FATAL_FAILURE(walkCountdownToTheExamPage());
    ASSERT_NO_FATAL_FAILURE(forceTheSubmit());
}

// A face-check exam: the same way in, with the face page after the pledge. The photo goes to the
// loopback object store that checks every upload's signature; the stand-in compares by its key.
class FaceWayTest : public WizardWayTest {
protected:
    explicit FaceWayTest(const QString& scenario) { scenarioFile = standinScenario(scenario); }

    void SetUp() override
    {
        QString error;
        const auto scenario = standin::Scenario::load(scenarioFile, 0, &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        const QJsonObject keys = scenario->storage.value(QStringLiteral("credentials")).toObject();
        store.emplace(test::S3CheckServer::Credential{keys.value(QStringLiteral("tmpSecretId")).toString(),
                                                      keys.value(QStringLiteral("tmpSecretKey")).toString(),
                                                      keys.value(QStringLiteral("sessionToken")).toString()});
        ASSERT_TRUE(store->start(&error)) << error.toStdString();
        storageTemplate = store->endpointTemplate();
        WizardWayTest::SetUp();
    }

    // Logged in, through the device tests, the notice, the mock paper and the pledge, onto the face
    // page with the camera's picture showing.
    void walkToTheFacePage()
    {
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_NO_FATAL_FAILURE(awaitWizardWindow());
        ASSERT_NO_FATAL_FAILURE(joinTheMockPaper());
        ASSERT_NO_FATAL_FAILURE(acceptPledge(false));

        ASSERT_TRUE(waitUntil([&] { return wizard()->faceVC() != nullptr; }, 20s)) << diagnostics();
        face = wizard()->faceVC();
        EXPECT_EQ(face->nameLabel()->text(), QStringLiteral("张三"));
        EXPECT_EQ(face->idcardLabel()->text(), QStringLiteral("110101199001010000"));
        ASSERT_TRUE(waitUntil([&] { return face->faceView()->framesShown() >= 3; }, 15s))
            << "the face page shows no camera picture";
        EXPECT_FALSE(face->nextBtn()->buttonEnabled()) << "no way on before the check";
        EXPECT_EQ(examWindow.handOvers, 0);
    }

    // Takes the photo; the page settles in the state.
    void takePhotoUntil(FaceCheckFlow::State state)
    {
        ASSERT_TRUE(face->photoBtn()->isVisible());
        click(face->photoBtn());
        ASSERT_TRUE(waitUntil([&] { return face && face->flow().state() == state; }, 20s))
            << "face state " << (face ? int(face->flow().state()) : -1) << "\n"
            << store->diagnostics().toStdString() << "\n"
            << diagnostics();
    }

    // What the object store holds under the key of the stand-in's last compare.
    std::optional<QByteArray> comparedPhoto() const
    {
        static const QRegularExpression compare(QStringLiteral("/examinee/api/common/dun/face -> 200 .*compare (\\S+):"));
        QString key;
        for (const QString& line : serverLines) {
            if (const auto match = compare.match(line); match.hasMatch())
                key = match.captured(1);
        }
        if (key.isEmpty())
            return std::nullopt;
        return store->stored(QByteArrayLiteral("/velmora-local/") + key.toUtf8());
    }

    std::optional<test::S3CheckServer> store;
    QPointer<SettingFaceCheckViewController> face;
};

// The stand-in passes every compare.
class FacePassWayTest : public FaceWayTest {
protected:
    FacePassWayTest() : FaceWayTest(QStringLiteral("face.json")) {}
};

// The stand-in's first compare ends in a final failure whose policy is the SMS code.
class FaceSmsWayTest : public FaceWayTest {
protected:
    FaceSmsWayTest() : FaceWayTest(QStringLiteral("face-sms.json")) {}
};

TEST_F(FacePassWayTest, DemoCameraPhotoPassesTheCompareAndHandsOver)
{
    ASSERT_NO_FATAL_FAILURE(walkToTheFacePage());
    saveWindow(window, QStringLiteral("11_face"));

    ASSERT_NO_FATAL_FAILURE(takePhotoUntil(FaceCheckFlow::State::Passed));
    EXPECT_EQ(server->faceCheck().comparesAnswered(), 1);
    const auto stored = comparedPhoto();
    ASSERT_TRUE(stored) << "the compared photo is in the store\n" << diagnostics();
    EXPECT_EQ(*stored, face->flow().imageData());
    EXPECT_TRUE(stored->startsWith("\xff\xd8")) << "a JPEG";
    EXPECT_TRUE(face->tipSuccessView()->isVisible());
    EXPECT_TRUE(face->nextBtn()->buttonEnabled());
    saveWindow(window, QStringLiteral("12_face_passed"));

    click(face->nextBtn());
    ASSERT_NO_FATAL_FAILURE(expectOneHandOver());
}

TEST_F(FaceSmsWayTest, FailedCompareFallsBackToTheSmsCodeFromTheStandin)
{
    ASSERT_NO_FATAL_FAILURE(walkToTheFacePage());
    ASSERT_NO_FATAL_FAILURE(takePhotoUntil(FaceCheckFlow::State::CodeEntry));
    ASSERT_TRUE(comparedPhoto()) << "the refused photo was stored and compared";
    ASSERT_TRUE(waitUntil([&] { return face->secView()->isVisible(); }));
    EXPECT_EQ(face->phoneLabel()->text(), QStringLiteral("13800000000"));
    EXPECT_FALSE(face->nextBtn()->buttonEnabled());

    // The code as the examinee's phone would show it: the stand-in's console.
    click(face->yzmBtn());
    static const QRegularExpression sms(QStringLiteral("SMS to 13800000000: 验证码 (\\d{6})"));
    QString code;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& line : serverLines) {
                if (const auto match = sms.match(line); match.hasMatch())
                    code = match.captured(1);
            }
            return !code.isEmpty();
        },
        10s))
        << diagnostics();
    EXPECT_TRUE(waitUntil([&] { return face->yzmBtn()->text().startsWith(QStringLiteral("重发(")); }, 5s))
        << "the resend button counts down: " << face->yzmBtn()->text().toStdString();
    EXPECT_FALSE(face->yzmBtn()->buttonEnabled());

    // A wrong code is refused and keeps the page; the right one lets the examinee on.
    QString wrong = code;
    wrong[0] = QChar(u'0' + (wrong[0].digitValue() + 1) % 10);
    type(face->yzmLabel(), wrong);
    ASSERT_TRUE(face->nextBtn()->buttonEnabled());
    click(face->nextBtn());
    ASSERT_TRUE(waitUntil([&] { return toasts.lines().contains(QStringLiteral("验证码错误")); }, 10s)) << diagnostics();
    ASSERT_TRUE(face) << "a wrong code keeps the page";
    EXPECT_EQ(examWindow.handOvers, 0);

    face->yzmLabel()->clear();
    type(face->yzmLabel(), code);
    saveWindow(window, QStringLiteral("13_face_sms_code"));
    click(face->nextBtn());
    ASSERT_NO_FATAL_FAILURE(expectOneHandOver());
    EXPECT_EQ(serverLines.filter(QStringLiteral("wrong SMS code")).size(), 1) << diagnostics();
    EXPECT_EQ(serverLines.filter(QStringLiteral("SMS code accepted")).size(), 1) << diagnostics();
}

}  // namespace
}  // namespace velmora::e2e
