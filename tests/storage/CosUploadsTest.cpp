#include "app/CosUploads.h"
#include "network/storage/S3ObjectStorage.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "util/UtilTools.h"

#include "common/LoopbackHttpServer.h"
#include "common/WaitUntil.h"
#include "storage/S3CheckServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <mutex>

using namespace velmora;

namespace {

const test::S3CheckServer::Credential kCredential{"AKIDCOSUPLOADS", "cos/uploads+secret", "cos-session-token"};

// Notifications arrive on the storage client's background thread.
struct Seen {
    std::mutex mutex;
    QList<Notification> notes;
    void add(const Notification& n)
    {
        std::lock_guard lock(mutex);
        notes.append(n);
    }
    QList<Notification> named(const QString& name)
    {
        std::lock_guard lock(mutex);
        QList<Notification> out;
        for (const auto& n : notes)
            if (n.name == name)
                out.append(n);
        return out;
    }
};

QJsonObject cosData(const QString& secretKey, qint64 expiredTime)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return QJsonObject{{"appId", "1250000000"},
                       {"bucket", "exam-bucket"},
                       {"region", "ap-test"},
                       {"url", "exam/42"},
                       {"startTime", now - 60},
                       {"expiredTime", expiredTime ? expiredTime : now + 3600},
                       {"credentials", QJsonObject{{"tmpSecretId", kCredential.secretId},
                                                   {"tmpSecretKey", secretKey},
                                                   {"sessionToken", kCredential.sessionToken}}}};
}

class CosUploadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(store.start(&error)) << error.toStdString();
        ASSERT_TRUE(gateway.isListening());
        DeploymentConfig config;
        config.gatewayBase = gateway.url("/");
        config.signingSalt = "testslt";
        config.storageEndpointTemplate = store.endpointTemplate();
        DeploymentConfig::setCurrent(config);
        UtilTools::settingInitTimeValue(QDateTime::currentMSecsSinceEpoch());
        storage::ObjectStorage::setShared(&objectStorage);
        for (const char* name : {"faceCheck_validateResult", "imgupload_validateResult", "initCOS"})
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) { seen.add(n); }));
    }
    void TearDown() override
    {
        storage::ObjectStorage::setShared(nullptr);
        DeploymentConfig::setCurrent({});
    }

    static QString keyOf(const QVariant& result) { return result.value<storage::PutObjectResult>().key; }

    test::S3CheckServer store{kCredential};
    test::LoopbackHttpServer gateway;
    storage::S3ObjectStorage objectStorage;
    CosUploads uploads;
    Seen seen;
    std::vector<ObserverToken> tokens;
};

TEST_F(CosUploadsTest, ScreenshotLandsUnderItsKeyAndIsAnnounced)
{
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    const QByteArray jpeg("\xff\xd8 picture bytes \xff\xd9");
    uploads.uploadByFile(jpeg, {{"cosType", "screeshot"}, {"type", "1"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("imgupload_validateResult").isEmpty(); }, std::chrono::seconds(10)));

    const Notification note = seen.named("imgupload_validateResult").first();
    const QString key = keyOf(note.object);
    EXPECT_TRUE(key.startsWith("exam/42/screeshot_")) << key.toStdString();
    EXPECT_TRUE(key.endsWith(".jpg"));
    EXPECT_EQ(note.userInfo.value("type").toString(), "1");
    EXPECT_EQ(note.userInfo.value("imgData").toByteArray(), jpeg);
    EXPECT_TRUE(seen.named("faceCheck_validateResult").isEmpty());
    EXPECT_EQ(store.stored(("/exam-bucket/" + key).toUtf8()), jpeg);
}

TEST_F(CosUploadsTest, FacePhotoIsAnnouncedOnlyAsFaceResult)
{
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    uploads.uploadByFile("face", {{"cosType", "face"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("faceCheck_validateResult").isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(keyOf(seen.named("faceCheck_validateResult").first().object).startsWith("exam/42/face_"));
    EXPECT_TRUE(seen.named("imgupload_validateResult").isEmpty());
}

TEST_F(CosUploadsTest, RefusedUploadFetchesNewCredentials)
{
    gateway.replyJson("/examinee/api/cos/auth",
                      QJsonDocument(QJsonObject{{"code", 200}, {"data", cosData(kCredential.secretKey, 0)}}).toJson());
    uploads.initCOS(CosModel::modelWithDict(cosData("wrong-secret", 0)));
    uploads.uploadByFile("bytes", {{"cosType", "aiface"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("initCOS").isEmpty(); }, std::chrono::seconds(10)));
    const auto results = seen.named("imgupload_validateResult");
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().object.isValid()) << "a refused upload carries no result";
    const auto fresh = seen.named("initCOS").first().object.value<std::shared_ptr<CosModel>>();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->secretKey, kCredential.secretKey);

    // The new credentials are used from the next upload on.
    uploads.initCOS(fresh);
    uploads.uploadByFile("again", {{"cosType", "aiface"}});
    ASSERT_TRUE(test::waitUntil([&] { return seen.named("imgupload_validateResult").size() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(seen.named("imgupload_validateResult").last().object.isValid());
}

TEST_F(CosUploadsTest, ExpiredCredentialIsRebuiltFromTheCurrentModel)
{
    // Expired an hour ago: the queue asks again, gets the same (expired) credential, and the
    // service still accepts it here since the loopback store checks signatures, not expiry.
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, QDateTime::currentSecsSinceEpoch() - 3600)));
    uploads.uploadByFile("x", {{"cosType", "screeshot"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("imgupload_validateResult").isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(seen.named("imgupload_validateResult").first().object.isValid());
}

TEST_F(CosUploadsTest, UploadBeforeAnyCredentialsFinishesWithoutResult)
{
    uploads.uploadByFile("early", {{"cosType", "screeshot"}});
    const auto results = seen.named("imgupload_validateResult");
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().object.isValid());
    ASSERT_TRUE(test::waitUntil([&] { return !gateway.requests("/examinee/api/cos/auth").isEmpty(); }));
}

}  // namespace
