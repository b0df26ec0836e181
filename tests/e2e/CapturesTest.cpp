// Proctoring captures end to end: a camera that shows no face gives a suspect picture, which goes
// through the upload queue to the botocore-checked object store, is reported to the stand-in, and
// makes the channel send its "ban" frame.

#include "CaptureChecks.h"
#include "StandinPaths.h"

#include "common/GatewayCall.h"
#include "common/WaitUntil.h"
#include "common/S3CheckServer.h"

#include "DeploymentWriter.h"
#include "MessagingServer.h"
#include "Scenario.h"
#include "Standin.h"

#include "app/AppDelegate.h"
#include "exam/DeviceCameraFrames.h"
#include "exam/ExamProctoring.h"
#include "models/CosModel.h"
#include "models/ExamBasePapersModel.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kSalt = QStringLiteral("c4ptur3s");

// Sends a GET to a gateway path with a t query of the current milliseconds and returns the reply's
// data object; a failed request records a non-fatal failure and yields an empty object, so the
// caller goes on with empty data.
QJsonObject get(const QString& path)
{
    const auto reply = test::gatewayReply(
        HttpMethod::Get, UtilTools::formatUrl(path, {{"t", QString::number(QDateTime::currentMSecsSinceEpoch())}}));
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(QJsonObject()).value("data").toObject();
}

TEST(ProctoringCapturesEndToEnd, FacelessCameraGivesAStoredReportedSuspectPictureAndABan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The session cache lives in the temporary folder and is cleared at the end of the test.
    SystemCacheTools::setStorePath(dir.filePath("session.ini"));
    QString error;
    test::S3CheckServer store({"standin-secret-id", "standin-secret-key", "standin-session-token"});
    // The store is started before the deployment file is written, because that file takes the
    // store's endpoint template.
    ASSERT_TRUE(store.start(&error)) << error.toStdString();

    auto scenario = standin::Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO),
                                            QDateTime::currentMSecsSinceEpoch(), &error);
    ASSERT_TRUE(scenario) << error.toStdString();
    QStringList serverLines;
    standin::Standin server({*scenario, kSalt, 0, 0, dir.filePath("state"), dir.filePath("control.sock")},
                            standin::StandinLog([&](const QString& line) { serverLines << line; }));
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QList<QJsonObject> frames;
    // Every frame the client sends on the channel is kept here; banSent scans this list while the
    // test waits.
    QObject::connect(&server.messaging(), &standin::MessagingServer::frameReceived,
                     [&](const QJsonObject& frame) { frames << frame; });
    const QString configPath = dir.filePath("deployment.json");
    ASSERT_TRUE(standin::writeDeploymentFile(
        configPath, {server.httpPort(), server.wsPort(), kSalt, {}, {}, store.endpointTemplate()}, &error));
    DeploymentConfig::setCurrent(*DeploymentConfig::load(configPath, &error));

    // The client's observers of uploads and the channel, as at launch.
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener panes;
    auto delegate = std::make_unique<AppDelegate>(AppDelegate::Platform{kiosk, activator, relauncher, panes});
    // These observers must be registered before initCOS and initRTMNoti are posted, or those
    // notifications reach nothing.
    delegate->addNoti();

    // Signed in, storage credentials and the channel as after the join.
    const auto login = test::gatewayReply(
        HttpMethod::Post,
        UtilTools::escapeUrl(UtilTools::formatUrl("examinee/web/examinee/login", {{"t", "1"}, {"clienttype", "mac"}})),
        QJsonObject{{"invitation_code", scenario->invitationCode}, {"login_name", scenario->loginName}});
    ASSERT_TRUE(login.has_value());
    // The login data is stored first so that the gateway calls that follow are made as the
    // signed-in examinee.
    ASSERT_TRUE(SystemCacheTools::saveUserDefaultInforByDic(login->value("data").toObject()));
    NotificationCenter::defaultCenter().post("initCOS", QVariant::fromValue(CosModel::modelWithDict(get("examinee/api/cos/auth"))));
    const auto paper = ExamBasePapersModel::modelWithDict(QJsonObject{{"paperId", "2001"}});
    NotificationCenter::defaultCenter().post("initRTMNoti", QVariant::fromValue(paper),
                                             get("examinee/api/websocket/auth").toVariantMap());
    ASSERT_TRUE(waitUntil([&] { return server.messaging().authenticatedCount() == 1; }, 10s))
        << serverLines.join('\n').toStdString();

    // A camera that shows an empty grey room, ten frames a second.
    platform::FakeDeviceManager camera;
    // The fake camera is made shared before DeviceCameraFrames is created, and the pointer is
    // cleared at the end of the scope, while camera still exists.
    platform::DeviceManager::setShared(&camera);
    {
        DeviceCameraFrames cameraFrames;
        cameraFrames.start();
        // A flat 640 by 480 picture with no face; the same size is expected of the stored JPEG.
        QImage room(640, 480, QImage::Format_RGB32);
        room.fill(QColor(120, 118, 110));
        // One frame is emitted at once, so a frame is there before the timer's first 100 ms tick.
        Q_EMIT camera.cameraFrame(room);
        QTimer frameRate;
        QObject::connect(&frameRate, &QTimer::timeout, &camera, [&] { Q_EMIT camera.cameraFrame(room); });
        frameRate.start(100);
        auto proctoring = ExamProctoring::create();
        proctoring->startUploadPump();
        proctoring->startFaceChecks(&cameraFrames);

        // 15 checks 0.3 s apart, then the pump's next second, the upload and the report.
        ASSERT_TRUE(waitUntil([&] { return e2e::banSent(frames); }, 20s))
            << serverLines.join('\n').toStdString() << store.diagnostics().toStdString();
        // Proctoring is destroyed and the global pool drained, with a 5 s cap, before the closing
        // brace destroys cameraFrames, the timer and the room that its workers may still use.
        proctoring.reset();
        QThreadPool::globalInstance()->waitForDone(5000);
    }
    platform::DeviceManager::setShared(nullptr);

    // The report is read only after the ban was seen, since the ban comes after the upload and the
    // report.
    const QJsonObject entry = e2e::firstSuspectReport(dir.filePath("state"));
    ASSERT_FALSE(entry.isEmpty()) << serverLines.join('\n').toStdString();
    e2e::expectStoredSuspectPicture(entry, *scenario, store, QSize(640, 480));
    // The delegate goes before the cache is cleared, so its observers stop before the session data
    // is removed.
    delegate.reset();
    SystemCacheTools::removeAllCacheInUserDefault();
}

}  // namespace
}  // namespace velmora
