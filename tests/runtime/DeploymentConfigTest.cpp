/*
 * Tests loading the deployment settings file through DeploymentConfig::load, which returns an
 * optional config and reports failures as text through an optional out pointer. The fixture writes
 * each document to one path in a temporary folder and rewrites it for each case. The cases read
 * back every key and check the trailing slash added to gatewayBase. They expect one distinct
 * message per kind of broken content. They also cover refusing paths that are not regular files
 * (absent, folder, device, FIFO) without blocking, and an unreadable file.
 */
#include "runtime/DeploymentConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

class DeploymentConfigLoad : public ::testing::Test {
protected:
    // Opens with Truncate, so a later call in the same test replaces the earlier content; the
    // QFile is closed when it leaves scope, before load reads the path.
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
    // messagingScheme is not in the document, so "wss" is the value load supplies when the key is
    // absent.
    EXPECT_EQ(config->messagingScheme, "wss");
    EXPECT_EQ(config->examPageHost, "https://exam.example");
    EXPECT_EQ(config->downloadHost, "https://dl.example");
    EXPECT_EQ(config->storageEndpointTemplate, "https://{bucket}.cos.{region}.example");
}

TEST_F(DeploymentConfigLoad, GatewayBaseGainsATrailingSlash)
{
    // No error pointer is passed, so load must accept calls without one.
    const auto config = DeploymentConfig::load(write(R"({"gatewayBase":"https://gw.example/api"})"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->gatewayBase, "https://gw.example/api/");
}

// Each broken file is named with its path, what is wrong and the key concerned; the salt never shows.
TEST_F(DeploymentConfigLoad, SaysWhatIsWrongAndWhere)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* errorMentions;
        const char* errorAvoids;
    };
    // Each errorAvoids text keeps the kinds apart: an empty or wrongly typed key must not be
    // reported as missing, and a missing one must not be reported with a type. The too-large case
    // is 2 MiB of spaces, itself invalid JSON, so the size must be refused before any parse is
    // tried.
    const Case cases[] = {
        {"missing gatewayBase", R"({"signingSalt":"salt-value"})", "gatewayBase is missing", "must be"},
        {"empty gatewayBase", R"({"gatewayBase":"","signingSalt":"salt-value"})", "gatewayBase is empty", "missing"},
        {"gatewayBase an array", R"({"gatewayBase":["https://gw.example/"],"signingSalt":"salt-value"})",
         "gatewayBase must be a text, not an array", "missing"},
        {"gatewayBase a number", R"({"gatewayBase":8080})", "gatewayBase must be a text, not a number", "missing"},
        {"salt an object", R"({"gatewayBase":"https://gw.example/","signingSalt":{"v":"salt-value"}})",
         "signingSalt must be a text, not an object", "missing"},
        {"scheme null", R"({"gatewayBase":"https://gw.example/","messagingScheme":null})",
         "messagingScheme must be a text, not null", "missing"},
        {"bad JSON", R"({"gatewayBase": "https://gw.example/", "signingSalt": "salt-value")", "is not valid JSON", "missing"},
        {"not an object", R"(["https://gw.example/"])", "does not hold a JSON object", "missing"},
        {"empty file", "", "is not valid JSON", "missing"},
        {"too large", QByteArray(2 * 1024 * 1024, ' '), "is larger than", "JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        QString error;
        EXPECT_FALSE(DeploymentConfig::load(path, &error).has_value());
        EXPECT_TRUE(error.contains(c.errorMentions)) << error.toStdString();
        EXPECT_FALSE(error.contains(c.errorAvoids)) << error.toStdString();
        // Every message names the file, and the salt's value stays out even when the salt has the
        // wrong type or the text around it fails to parse.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_FALSE(error.contains("salt-value")) << error.toStdString();
    }
}

TEST_F(DeploymentConfigLoad, RefusesWhatIsNotARegularFile)
{
    const QString folder = m_dir.filePath("folder.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString path;
        const char* errorMentions;
    };
    const Case cases[] = {
        {m_dir.filePath("absent.json"), "does not exist"},
        {folder, "is a folder, not a regular file"},
        // Reading it would never end.
        {QStringLiteral("/dev/zero"), "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_FALSE(DeploymentConfig::load(c.path, &error).has_value());
        EXPECT_TRUE(error.contains(c.errorMentions)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    }
}

TEST_F(DeploymentConfigLoad, RefusesAFifoWithoutWaitingForAWriter)
{
    const QString fifo = m_dir.filePath("deployment.json");
    const QByteArray name = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    // Opening a FIFO for reading waits for a writer, so load runs on its own thread and the test
    // waits for it for at most 5 s.
    auto loading = std::async(std::launch::async, [&] {
        QString error;
        const bool loaded = DeploymentConfig::load(fifo, &error).has_value();
        return std::make_pair(loaded, error);
    });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked read end, so the test ends too.
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // A non-blocking open for writing succeeds only while a reader holds the FIFO open, here
        // the blocked load, which it releases. Waiting before FAIL matters because a future from
        // std::async blocks in its destructor anyway.
        loading.wait();
        FAIL() << "loading a FIFO blocked";
    }
    const auto [loaded, error] = loading.get();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(error.contains("is a FIFO, not a regular file")) << error.toStdString();
    EXPECT_TRUE(error.contains(fifo)) << error.toStdString();
}

TEST_F(DeploymentConfigLoad, NamesAnUnreadableFile)
{
    const QString path = write(R"({"gatewayBase":"https://gw.example/"})");
    // An empty permission set clears every mode bit; a user who can still read the file, such as
    // root, makes this case untestable, hence the skip below.
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
        GTEST_SKIP() << "this user reads files whatever their mode";
    QString error;
    EXPECT_FALSE(DeploymentConfig::load(path, &error).has_value());
    EXPECT_TRUE(error.contains("cannot be read")) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

}  // namespace
