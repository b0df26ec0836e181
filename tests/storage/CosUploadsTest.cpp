#include "app/CosUploads.h"
#include "network/gateway/NetRequestClass.h"
#include "network/gateway/QtGatewayBackend.h"
#include "network/storage/S3ObjectStorage.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "util/UtilTools.h"

#include "common/LoopbackHttpServer.h"
#include "common/WaitUntil.h"
#include "common/S3CheckServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <QThread>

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

// The production transport, installed for its lifetime, counting the replies whose handlers have
// run: a reply that must change nothing is checked once its handler is done.
class CountingTransport final : public GatewayBackend {
public:
    CountingTransport() { NetRequestClass::setBackend(this); }
    ~CountingTransport() override { NetRequestClass::setBackend(nullptr); }
    CountingTransport(const CountingTransport&) = delete;
    CountingTransport& operator=(const CountingTransport&) = delete;

    void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
              BodyCallback onBody, ErrorCallback onFailure) override
    {
        m_inner.send(method, url, headers, body,
                     [this, onBody = std::move(onBody)](const QByteArray& reply) {
                         onBody(reply);
                         ++handled;
                     },
                     std::move(onFailure));
    }
    void cancelAll() override { m_inner.cancelAll(); }

    int handled = 0;

private:
    QtGatewayBackend m_inner;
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
    static QString keyOf(const QVariant& result) { return result.value<storage::PutObjectResult>().key; }

    test::S3CheckServer store{kCredential};
    test::LoopbackHttpServer gateway;
    storage::S3ObjectStorage objectStorage;
    std::shared_ptr<CosUploads> cosUploads = std::make_shared<CosUploads>();
    CosUploads& uploads = *cosUploads;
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

TEST_F(CosUploadsTest, ResultsOfUploadsStartedOnAWorkerReachAnOwnedObserverOnItsThread)
{
    QObject page;
    std::vector<QThread*> handledOn;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "imgupload_validateResult", [&](const Notification&) { handledOn.push_back(QThread::currentThread()); }, &page);
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    std::unique_ptr<QThread> worker(QThread::create([this] { uploads.uploadByFile("shot", {{"cosType", "screeshot"}}); }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    ASSERT_TRUE(test::waitUntil([&] { return !handledOn.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(handledOn, std::vector<QThread*>{page.thread()});
}

TEST_F(CosUploadsTest, FacePhotoIsAnnouncedOnlyAsFaceResult)
{
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    const QVariantMap request{{"cosType", "face"}, {"facePhoto", 3}};
    uploads.uploadByFile("face", request);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("faceCheck_validateResult").isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(keyOf(seen.named("faceCheck_validateResult").first().object).startsWith("exam/42/face_"));
    // The answer names its request: the face page compares only the photo on screen.
    EXPECT_EQ(seen.named("faceCheck_validateResult").first().userInfo, request);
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

TEST_F(CosUploadsTest, CredentialReplyWithoutDataObjectBringsNoCredentials)
{
    const QByteArray replies[] = {
        R"({"code":500,"msg":"busy"})",  // a refusal, for comparison
        R"({"code":200,"msg":"ok","data":"AKIDCOSUPLOADS"})",
        R"({"code":200,"data":[{"bucket":"exam-bucket"}]})",
        R"({"code":200,"data":null})",
        R"({"code":200,"msg":"ok"})",
    };
    CountingTransport transport;
    uploads.initCOS(CosModel::modelWithDict(cosData("wrong-secret", 0)));
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        gateway.replyJson("/examinee/api/cos/auth", reply);
        const int handled = transport.handled;
        uploads.uploadByFile("bytes", {{"cosType", "aiface"}});
        ASSERT_TRUE(test::waitUntil([&] { return transport.handled > handled; }, std::chrono::seconds(10)));
        EXPECT_TRUE(seen.named("initCOS").isEmpty());
    }
    EXPECT_EQ(seen.named("imgupload_validateResult").size(), qsizetype(std::size(replies)));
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
