#include "runtime/DeploymentConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class DeploymentConfigLoad : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath("deployment.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(DeploymentConfigLoad, ReadsEveryValue)
{
    const QString path = write(R"({
        "gatewayBase": "https://gw.example/api/",
        "signingSalt": "salt-value",
        "messagingHost": "msg.example:8443",
        "examPageHost": "https://exam.example",
        "downloadHost": "https://dl.example",
        "storageEndpointTemplate": "https://{bucket}.cos.{region}.example"
    })");
    QString error;
    const auto config = DeploymentConfig::load(path, &error);
    ASSERT_TRUE(config.has_value()) << error.toStdString();
    EXPECT_EQ(config->gatewayBase, "https://gw.example/api/");
    EXPECT_EQ(config->signingSalt, "salt-value");
    EXPECT_EQ(config->messagingHost, "msg.example:8443");
    EXPECT_EQ(config->messagingScheme, "wss");
    EXPECT_EQ(config->examPageHost, "https://exam.example");
    EXPECT_EQ(config->downloadHost, "https://dl.example");
    EXPECT_EQ(config->storageEndpointTemplate, "https://{bucket}.cos.{region}.example");
}

TEST_F(DeploymentConfigLoad, GatewayBaseGainsATrailingSlash)
{
    const auto config = DeploymentConfig::load(write(R"({"gatewayBase":"https://gw.example/api"})"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->gatewayBase, "https://gw.example/api/");
}

TEST_F(DeploymentConfigLoad, RefusesUnusableFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* errorMentions;
    };
    const Case cases[] = {
        {"missing gatewayBase", R"({"signingSalt":"salt-value"})", "gatewayBase"},
        {"empty gatewayBase", R"({"gatewayBase":"","signingSalt":"salt-value"})", "gatewayBase"},
        {"bad JSON", R"({"gatewayBase": "https://gw.example/", "signingSalt": "salt-value")", "JSON"},
        {"not an object", R"(["https://gw.example/"])", "JSON"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(DeploymentConfig::load(write(c.bytes), &error).has_value()) << c.name;
        EXPECT_TRUE(error.contains(c.errorMentions)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains("salt-value")) << c.name;
    }
    QString error;
    EXPECT_FALSE(DeploymentConfig::load(m_dir.filePath("absent.json"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
