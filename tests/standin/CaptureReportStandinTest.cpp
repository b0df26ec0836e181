// A capture report from the client's upload queue, over its own HTTP client, to the stand-in.

#include "common/GatewayCall.h"
#include "common/WaitUntil.h"
#include "StandinPaths.h"

#include "DeploymentWriter.h"
#include "Scenario.h"
#include "Standin.h"

#include "network/storage/ObjectStorage.h"
#include "network/uploads/CaptureUploads.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora::standin {
namespace {

TEST(CaptureReportStandin, SuspectPictureIsRecordedLoggedAndBans)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    auto scenario = Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO), QDateTime::currentMSecsSinceEpoch(),
                                   &error);
    ASSERT_TRUE(scenario) << error.toStdString();
    const QString salt = QStringLiteral("c4pture");
    QStringList logLines;
    Standin standin({*scenario, salt, 0, 0, dir.filePath("state"), dir.filePath("control.sock")},
                    StandinLog([&](const QString& line) { logLines << line; }));
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    const QString configPath = dir.filePath("deployment.json");
    ASSERT_TRUE(writeDeploymentFile(configPath, DeploymentValues{standin.httpPort(), standin.wsPort(), salt, {}, {}, {}},
                                    &error));
    // Makes the freshly written file the client's current configuration before any gateway call.
    DeploymentConfig::setCurrent(*DeploymentConfig::load(configPath, &error));

    // Log in so the report's login token is one the stand-in handed out.
    const auto login = test::gatewayReply(
        HttpMethod::Post,
        UtilTools::escapeUrl(UtilTools::formatUrl("examinee/web/examinee/login", {{"t", "1"}, {"clienttype", "mac"}})),
        QJsonObject{{"invitation_code", scenario->invitationCode}, {"login_name", scenario->loginName}});
    ASSERT_TRUE(login.has_value());
    // The login data goes into the user cache, where the report's login token is taken from.
    ASSERT_TRUE(SystemCacheTools::saveUserDefaultInforByDic(login->value("data").toObject()));
    // The cached room id is what the recorded entry carries as roomId.
    SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("room-7"), QStringLiteral("roomId"));

    CaptureUploads uploads;
    int bans = 0;
    // Counts ban messages; the wait below ends at the first, and the equality then shows none had
    // doubled by that point.
    const ObserverToken banned = NotificationCenter::defaultCenter().addObserver(
        "send_ban_message_to_rtm", [&](const Notification&) { ++bans; });
    const QString key = QStringLiteral("exam/aiface/1760000000999.jpg");
    // The upload queue reacts to this notification for the uploaded key. Its user info holds the
    // type, status and time that the recorded entry below shows.
    NotificationCenter::defaultCenter().post(
        "imgupload_validateResult", QVariant::fromValue(storage::PutObjectResult{"bucket", key, {}, {}}),
        {{"cosType", "aiface"}, {"type", "1"}, {"status", "2"}, {"time", "1760000000999"}, {"imgData", QByteArray("j")}});
    ASSERT_TRUE(test::waitUntil([&] { return bans > 0; }));
    EXPECT_EQ(bans, 1);

    QFile recorded(dir.filePath("state/screenshots.jsonl"));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // trimmed drops the final newline, so a single record splits into a single line.
    const QList<QByteArray> lines = recorded.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject entry = QJsonDocument::fromJson(lines[0]).object().value("entry").toObject();
    // The entry holds exactly these fields: the report's type, status and time, the object key and
    // the cached room id, and nothing from imgData.
    EXPECT_EQ(entry, (QJsonObject{{"type", "1"}, {"status", "2"}, {"key", key}, {"time", "1760000000999"},
                                  {"roomId", "room-7"}}));
    // One log line for the save call answered with 200 that names this key.
    EXPECT_EQ(logLines.filter("/examinee/web/examinee/save/screenshots -> 200").filter(key).size(), 1);
}

}  // namespace
}  // namespace velmora::standin
