/*
 * Checks, through the shared log file, that a request answered normally is logged with its URL, a
 * method marker and its reply as indented JSON, while one answered with code 10408 leaves no trace
 * there, not even its URL, and shows no toast. Logging is process-wide, so the test points it at a
 * temporary folder before starting it and waits until both replies are destroyed before flushing
 * and reading the file back.
 */
#include "common/LoopbackHttpServer.h"
#include "common/RecordingToaster.h"
#include "common/WaitUntil.h"

#include "network/gateway/NetRequestClass.h"
#include "support/logging/ZRLogManager.h"

#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::LoopbackHttpServer;
using test::waitUntil;

// Runs the process-wide logging into a temporary folder and reads back what a request logged.
TEST(GatewayLogTest, EveryAnsweredRequestIsLoggedExceptTheReloginCode)
{
    // Logs are written into this folder while the test runs.
    static QTemporaryDir dataHome;
    // The folder is static, so it lasts until the process ends while the shared log manager may
    // still write into it.
    ASSERT_TRUE(dataHome.isValid());
    // XDG_DATA_HOME is set only while the manager is not yet running; the file is found through
    // currentFilePath either way.
    if (!logging::ZRLogManager::running())
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    logging::ZRLogManager::start();
    logging::ZRLogManager& logs = logging::ZRLogManager::sharedInstance();
    logs.addFileLogger();

    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    test::RecordingToaster toaster;
    server.replyJson(QStringLiteral("/relogin"), R"({"code":10408})");
    server.replyJson(QStringLiteral("/ok"), R"({"code":200,"data":{"n":1}})");
    // A finished reply is deleted once the gateway has dealt with it.
    QObject context;
    int settled = 0;
    QObject::connect(NetRequestClass::manager(), &QNetworkAccessManager::finished, &context, [&](QNetworkReply* reply) {
        QObject::connect(reply, &QObject::destroyed, &context, [&] { ++settled; });
    });

    NetRequestClass::NetRequestGET(server.url(QStringLiteral("/relogin")), {}, {}, {}, {});
    NetRequestClass::NetRequestPOST(server.url(QStringLiteral("/ok")), QJsonObject{}, {}, {}, {});
    // Waiting on destroyed replies covers the relogin request too, which calls nothing the test
    // could wait on.
    ASSERT_TRUE(waitUntil([&] { return settled == 2; }));
    logs.flush();

    QFile file(logs.currentFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(server.url(QStringLiteral("/ok")) + QStringLiteral("===POST 请求返回的数据===")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"n\": 1"))) << "the reply is logged as indented JSON";
    EXPECT_FALSE(text.contains(QStringLiteral("/relogin"))) << text.toStdString();
    EXPECT_TRUE(toaster.lines().isEmpty());
}

}  // namespace
}  // namespace velmora
