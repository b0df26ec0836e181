#include "common/QrDecoding.h"
#include "common/RecordingToaster.h"
#include "common/GatewayCall.h"
#include "common/WaitUntil.h"
#include "StandinPaths.h"

#include "DeploymentWriter.h"
#include "FaceCheckEndpoints.h"
#include "Scenario.h"
#include "Standin.h"

#include "login/DownloadViewController.h"
#include "login/FaceCheckFlow.h"
#include "login/SettingSecondPerspectiveViewController.h"
#include "models/ExamBaseModel.h"
#include "models/ExamBasePapersModel.h"
#include "network/storage/ObjectStorage.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora::standin {
namespace {

using test::decodeQr;
using test::waitUntil;
using State = FaceCheckFlow::State;

// The stand-in with the face scenario whose first compare fails over to the SMS code; the client
// logged in through its own gateway client.
class FaceCheckStandin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The flow's upload requests; their user info goes back with the upload's answer.
        uploadsToken = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("cos_uploadByFile"), [this](const Notification& n) { lastUpload = n.userInfo; });
        const QString scenarioPath =
            QFileInfo(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO)).dir().filePath(QStringLiteral("face-sms.json"));
        QString error;
        auto scenario = Scenario::load(scenarioPath, QDateTime::currentMSecsSinceEpoch(), &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        Standin::Settings settings{*scenario, QStringLiteral("fc7salt"), 0, 0, {}, dir.filePath("control.sock")};
        // The captured log lines are where printedCode finds the SMS code.
        standin = std::make_unique<Standin>(settings, StandinLog([this](const QString& line) { logLines << line; }));
        ASSERT_TRUE(standin->start(&error)) << error.toStdString();
        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        ASSERT_TRUE(writeDeploymentFile(
            configPath, DeploymentValues{standin->httpPort(), standin->wsPort(), settings.salt, {}, {}, {}}, &error));
        const auto config = DeploymentConfig::load(configPath, &error);
        ASSERT_TRUE(config) << error.toStdString();
        DeploymentConfig::setCurrent(*config);

        const QString url = UtilTools::escapeUrl(
            UtilTools::formatUrl(QStringLiteral("examinee/web/examinee/login"), {{"t", "1700000000000"}}));
        const auto login = test::gatewayReply(
            HttpMethod::Post, url,
            QJsonObject{{"login_name", scenario->loginName}, {"invitation_code", scenario->invitationCode}});
        // A reply without data means the login was refused, and the fixture stops before caching
        // anything.
        ASSERT_TRUE(login && login->contains(QStringLiteral("data"))) << "the stand-in let the examinee in";
        SystemCacheTools::saveUserDefaultInforByDic(login->value("data").toObject());
    }

    // The SMS code the stand-in printed last.
    QString printedCode() const
    {
        // Matches the code of six digits that follows the SMS line's label. It is static, so it is
        // built once.
        static const QRegularExpression pattern(QStringLiteral("SMS to \\S+: 验证码 (\\d{6})"));
        // Searched from the end, so a resent code wins over an earlier one.
        for (qsizetype i = logLines.size() - 1; i >= 0; --i) {
            const auto match = pattern.match(logLines.at(i));
            if (match.hasMatch())
                return match.captured(1);
        }
        // Empty when no SMS line was logged, which fails the test's size check.
        return {};
    }

    QTemporaryDir dir;
    QStringList logLines;
    std::unique_ptr<Standin> standin;
    // Catches the flow's toasts, read after a wrong code is entered.
    test::RecordingToaster toaster;
    QVariantMap lastUpload;
    ObserverToken uploadsToken;
};

TEST_F(FaceCheckStandin, FirstCompareFailsOverToTheSmsCodePrintedOnTheConsole)
{
    FaceCheckFlow flow;
    flow.setExamModel(std::make_shared<ExamBaseModel>());
    flow.setPaperModel(std::make_shared<ExamBasePapersModel>());
    int accepted = 0;
    QObject::connect(&flow, &FaceCheckFlow::codeAccepted, [&] { ++accepted; });
    bool countdown = false;
    // A disabled resend button marks the countdown that starts once a code was sent.
    QObject::connect(&flow, &FaceCheckFlow::resendButtonChanged, [&](const QString&, bool enabled) { countdown = !enabled; });

    flow.submitPhoto(QByteArray("\xff\xd8 photo \xff\xd9"));
    // Hands the flow its own upload user info back with the photo's key. The scenario's first
    // compare fails, so the flow should move to code entry.
    flow.uploadFinished(QVariant::fromValue(storage::PutObjectResult{"b", "exam-1001/10001/face_1.jpg", {}, {}}), lastUpload);
    ASSERT_TRUE(waitUntil([&] { return flow.state() == State::CodeEntry; }));

    flow.sendCode();
    ASSERT_TRUE(waitUntil([&] { return countdown; }));
    const QString code = printedCode();
    ASSERT_EQ(code.size(), 6);

    // The wrong code is six digits that differ from the printed one: 000000, or 000001 when the
    // printed code is itself 000000.
    flow.checkCode(code == "000000" ? "000001" : "000000");
    ASSERT_TRUE(waitUntil([&] { return !toaster.lines().isEmpty(); }));
    EXPECT_EQ(toaster.lines(), QStringList{"验证码错误"});
    EXPECT_EQ(accepted, 0);
    flow.checkCode(code);
    ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));

    // The next photo passes: only the first compare was to fail.
    FaceCheckFlow again;
    // A fresh flow without models set still reaches Passed once the compare succeeds.
    again.submitPhoto(QByteArray("\xff\xd8 photo \xff\xd9"));
    again.uploadFinished(QVariant::fromValue(storage::PutObjectResult{"b", "exam-1001/10001/face_2.jpg", {}, {}}), lastUpload);
    ASSERT_TRUE(waitUntil([&] { return again.state() == State::Passed; }));
    // Two compares were answered: the failed first and this passing one.
    EXPECT_EQ(standin->faceCheck().comparesAnswered(), 2);
}

TEST_F(FaceCheckStandin, PairingQrCodeDecodesToTheCodeTheStandinGave)
{
    // The QR checks need zbarimg on the path; without it the test stops with this hint.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) << "install zbar-tools";
    SettingSecondPerspectiveViewController page;
    auto paper = std::make_shared<ExamBasePapersModel>();
    paper->type = "0";
    page.setPaperModel(paper);
    page.show();
    // The pairing code is filled in some time after the page is shown, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !page.pairingCode().isEmpty(); }));
    EXPECT_EQ(page.pairingCode(), standin->faceCheck().lastPairingCode());
    // The page's QR image decodes to the pairing code itself.
    EXPECT_EQ(decodeQr(page.faceImageView()->pixmap().toImage()), page.pairingCode());

    DownloadViewController panel;
    // The download panel gets the page's app links and must draw QR codes of the scenario's
    // second-view URLs.
    panel.setEwm(page.androidUrl(), page.iosUrl());
    EXPECT_EQ(decodeQr(panel.androidImgView()->pixmap().toImage()), standin->scenario().secondView.value("androidUrl").toString());
    EXPECT_EQ(decodeQr(panel.iosImgView()->pixmap().toImage()), standin->scenario().secondView.value("iosUrl").toString());
}

}  // namespace
}  // namespace velmora::standin
