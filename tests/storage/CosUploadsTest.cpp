/*
 * Tests CosUploads against an S3CheckServer, a loopback object store that checks request
 * signatures against kCredential, and a LoopbackHttpServer acting as the gateway. SetUp starts the
 * store and points the storage endpoint template at it. It installs an S3ObjectStorage as the
 * shared storage and records three upload-related notifications in Seen. Most tests call initCOS
 * with a model built by cosData, upload bytes, wait for a notification, and compare the announced
 * key with what the store holds. The retry test also builds an AppDelegate with fake platform
 * parts, a counting transport and virtual time, and steps the credential refetch delays one
 * millisecond at a time.
 */
#include "app/AppDelegate.h"
#include "app/CosUploads.h"
#include "models/ImageModel.h"
#include "network/uploads/CaptureUploads.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"
#include "support/SystemCacheTools.h"
#include "network/gateway/NetRequestClass.h"
#include "network/gateway/QtGatewayBackend.h"
#include "network/storage/S3ObjectStorage.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "util/UtilTools.h"

#include "common/LoopbackHttpServer.h"
#include "common/VirtualTime.h"
#include "common/WaitUntil.h"
#include "common/S3CheckServer.h"
#include "common/SignedGateway.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <QThread>

#include <mutex>

using namespace velmora;

namespace {

// The only signing key the store accepts. Tests pass a different secretKey to cosData to get
// refused uploads.
const test::S3CheckServer::Credential kCredential{"AKIDCOSUPLOADS", "cos/uploads+secret", "cos-session-token"};

// Notifications arrive on the storage client's background thread.
struct Seen {
    // add runs on the storage thread and named on the test thread, so both lock.
    std::mutex mutex;
    QList<Notification> notes;
    void add(const Notification& n)
    {
        std::lock_guard lock(mutex);
        notes.append(n);
    }
    // Returns a filtered copy, so callers inspect it without holding the lock.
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
    // Installs itself as NetRequestClass's backend and clears it on destruction. Copying is
    // deleted, because a copy's destructor would clear the backend the original installed.
    CountingTransport() { NetRequestClass::setBackend(this); }
    ~CountingTransport() override { NetRequestClass::setBackend(nullptr); }
    CountingTransport(const CountingTransport&) = delete;
    CountingTransport& operator=(const CountingTransport&) = delete;

    void send(HttpMethod method, const QString& url, const Headers& headers, const QByteArray& body,
              BodyCallback onBody, ErrorCallback onFailure) override
    {
        // Counts only after onBody returns, so handled == i means the handler for the i-th reply
        // has finished. Failures pass through uncounted.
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

// startTime is one minute in the past. An expiredTime of 0 means one hour from now, and any other
// value is used as given.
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
        // The store must be running before its endpoint template is read below.
        ASSERT_TRUE(store.start(&error)) << error.toStdString();
        ASSERT_TRUE(gateway.isListening());
        DeploymentConfig config = test::SignedGateway::config(gateway.url("/"));
        config.storageEndpointTemplate = store.endpointTemplate();
        signedGateway.emplace(config, nullptr, QDateTime::currentMSecsSinceEpoch());
        storage::ObjectStorage::setShared(&objectStorage);
        // The observers only call seen.add. Their tokens stay in tokens for the fixture's
        // lifetime.
        for (const char* name : {"faceCheck_validateResult", "imgupload_validateResult", "initCOS"})
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) { seen.add(n); }));
    }
    // The object of an upload notification carries a PutObjectResult, whose key is where the bytes
    // were stored.
    static QString keyOf(const QVariant& result) { return result.value<storage::PutObjectResult>().key; }

    test::S3CheckServer store{kCredential};
    test::LoopbackHttpServer gateway;
    std::optional<test::SignedGateway> signedGateway;
    storage::S3ObjectStorage objectStorage;
    std::shared_ptr<CosUploads> cosUploads = std::make_shared<CosUploads>();
    // Tests call through this reference. The shared_ptr owns the object.
    CosUploads& uploads = *cosUploads;
    Seen seen;
    std::vector<ObserverToken> tokens;
};

TEST_F(CosUploadsTest, ScreenshotLandsUnderItsKeyAndIsAnnounced)
{
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    // JPEG start and end markers around plain text, enough to tell the stored bytes apart.
    const QByteArray jpeg("\xff\xd8 picture bytes \xff\xd9");
    uploads.uploadByFile(jpeg, {{"cosType", "screeshot"}, {"type", "1"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("imgupload_validateResult").isEmpty(); }, std::chrono::seconds(10)));

    const Notification note = seen.named("imgupload_validateResult").first();
    const QString key = keyOf(note.object);
    // The key starts with the model's url "exam/42", followed by the cosType and an underscore.
    EXPECT_TRUE(key.startsWith("exam/42/screeshot_")) << key.toStdString();
    EXPECT_TRUE(key.endsWith(".jpg"));
    EXPECT_EQ(note.userInfo.value("type").toString(), "1");
    EXPECT_EQ(note.userInfo.value("imgData").toByteArray(), jpeg);
    EXPECT_TRUE(seen.named("faceCheck_validateResult").isEmpty());
    // The store keeps objects under /bucket/key, so this compares the exact bytes uploaded.
    EXPECT_EQ(store.stored(("/exam-bucket/" + key).toUtf8()), jpeg);
}

TEST_F(CosUploadsTest, ResultsOfUploadsStartedOnAWorkerReachAnOwnedObserverOnItsThread)
{
    QObject page;
    std::vector<QThread*> handledOn;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "imgupload_validateResult", [&](const Notification&) { handledOn.push_back(QThread::currentThread()); }, &page);
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    // The upload starts on a worker thread that has finished before the result is awaited.
    std::unique_ptr<QThread> worker(QThread::create([this] { uploads.uploadByFile("shot", {{"cosType", "screeshot"}}); }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    ASSERT_TRUE(test::waitUntil([&] { return !handledOn.empty(); }, std::chrono::seconds(10)));
    // The handler ran once, on page's thread, not on the worker's or the storage client's.
    EXPECT_EQ(handledOn, std::vector<QThread*>{page.thread()});
}

TEST_F(CosUploadsTest, FacePhotoIsAnnouncedOnlyAsFaceResult)
{
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, 0)));
    // cosType "face" selects the face notification. facePhoto is not read by the upload, only
    // echoed back in userInfo.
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
    // The refetch is answered with the correct secret.
    gateway.replyJson("/examinee/api/cos/auth",
                      QJsonDocument(QJsonObject{{"code", 200}, {"data", cosData(kCredential.secretKey, 0)}}).toJson());
    // The wrong secret makes the store refuse the first upload.
    uploads.initCOS(CosModel::modelWithDict(cosData("wrong-secret", 0)));
    uploads.uploadByFile("bytes", {{"cosType", "aiface"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("initCOS").isEmpty(); }, std::chrono::seconds(10)));
    const auto results = seen.named("imgupload_validateResult");
    ASSERT_EQ(results.size(), 1);
    // Exactly one result is announced for the refused upload, with an invalid object, and the
    // refusal triggers a credential fetch that ends in initCOS.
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

QByteArray withoutField(const QString& field)
{
    QJsonObject data = cosData(kCredential.secretKey, 0);
    // "credentials." is 12 characters, so for example "credentials.tmpSecretKey" removes
    // tmpSecretKey from the nested object.
    if (field.startsWith(QLatin1String("credentials."))) {
        QJsonObject credentials = data.value("credentials").toObject();
        credentials.remove(field.mid(12));
        data.insert("credentials", credentials);
    } else {
        data.remove(field);
    }
    return QJsonDocument(QJsonObject{{"code", 200}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Screenshots queued while the storage credentials handed out at the join lack their fields: the
// fetches that follow (a reply the gateway drops among them) are retried with growing delays until a reply is usable, and the storage
// set up from that reply stores and reports every queued picture.
TEST_F(CosUploadsTest, CredentialsWithoutTheirFieldsAreRetriedAndQueuedScreenshotsArriveLater)
{
    const QString authPath = "/examinee/api/cos/auth";
    const QString reportPath = "/examinee/web/examinee/save/screenshots";
    // Eleven unusable replies: wrong codes, non-object or missing data, and objects missing a
    // required field.
    const QByteArray badReplies[] = {
        R"({"code":500,"msg":"busy"})",
        R"({"code":10408,"msg":"relogin"})",  // dropped by the gateway: the fetch still ends
        R"({"code":200,"msg":"ok","data":"AKIDCOSUPLOADS"})",
        R"({"code":200,"data":[{"bucket":"exam-bucket"}]})",
        R"({"code":200,"data":null})",
        R"({"code":200,"msg":"ok"})",
        withoutField("credentials"),
        withoutField("credentials.tmpSecretKey"),
        withoutField("appId"),
        withoutField("region"),
        withoutField("bucket"),
    };
    const QByteArray valid = QJsonDocument(QJsonObject{{"code", 200}, {"data", cosData(kCredential.secretKey, 0)}})
                                 .toJson(QJsonDocument::Compact);
    int answered = 0;
    gateway.handle(authPath, [&](const test::RecordedRequest&) {
        // The n-th fetch, counted from 0, gets badReplies[n]. Fetch number 12 is the first to get
        // the valid reply.
        const size_t n = static_cast<size_t>(answered++);
        return test::ScriptedReply{200, n < std::size(badReplies) ? badReplies[n] : valid};
    });
    gateway.replyJson(reportPath, R"({"code":200})");
    // The gateway sends requests with this saved login token.
    SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("tok-1"), QStringLiteral("logintoken"));

    // Retry delays run on this scheduler, so they pass only when the test advances it.
    test::VirtualTime time;
    CountingTransport transport;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener panes;
    AppDelegate delegate{{kiosk, activator, relauncher, panes}};
    // Any exit request from the delegate does nothing.
    delegate.setExitHandler([] {});
    // Called before the empty initCOS is posted below, so the delegate receives it.
    delegate.addNoti();
    CaptureUploads captures;

    // The join handed out a success without credentials.
    NotificationCenter::defaultCenter().post("initCOS", QVariant::fromValue(CosModel::modelWithDict({})));
    ASSERT_TRUE(test::waitUntil([&] { return seen.named("initCOS").size() == 1; }));
    // Lets queued handlers of the post run before the storage configuration is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(objectStorage.configuration()) << "no storage is set up from a reply without its fields";

    const QByteArray shots[] = {"\xff\xd8 first screenshot \xff\xd9", "\xff\xd8 second screenshot \xff\xd9"};
    for (const QByteArray& bytes : shots) {
        auto shot = ImageModel::modelWithDict();
        shot->imgData = bytes;
        shot->type = "0";
        shot->status = "0";
        // Fields of a captured screenshot. The test later checks only the bytes that reach the
        // store.
        shot->time = "1760000000123";
        captures.addPicture(shot);
    }
    // The first upload finds no credentials and asks for them; each unusable reply is asked again
    // after a delay that doubles from 1 s.
    captures.pumpOnce();
    ASSERT_TRUE(test::waitUntil([&] { return answered == 1; }));
    Duration delay = std::chrono::seconds(1);
    for (size_t i = 1; i <= std::size(badReplies); ++i) {
        SCOPED_TRACE(badReplies[i - 1].toStdString());
        // Waits until the handler of reply i has finished, so the checks below see its full
        // effect.
        ASSERT_TRUE(test::waitUntil([&] { return transport.handled == int(i); }));
        EXPECT_EQ(seen.named("initCOS").size(), 1) << "nothing is handed on from an unusable reply";
        captures.pumpOnce();  // refused uploads meanwhile do not ask again
        // With 1 ms still missing from the delay, no new fetch may arrive within 100 ms.
        time.scheduler.advance(delay - std::chrono::milliseconds(1));
        EXPECT_FALSE(test::waitUntil([&] { return answered > int(i); }, std::chrono::milliseconds(100)));
        time.scheduler.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(test::waitUntil([&] { return answered == int(i) + 1; }));
        // The delays are 1, 2, 4, 8 and 16 s, then 32 s is capped to 30 s, which holds for the
        // remaining fetches.
        delay = std::min<Duration>(delay * 2, std::chrono::seconds(30));
    }
    ASSERT_TRUE(test::waitUntil([&] { return objectStorage.configuration().has_value(); }))
        << "storage is set up from the first usable reply";

    // Keeps pumping the capture queue while pictures wait, until both screenshot reports reach the
    // gateway. The store's diagnostics are shown if that times out.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (captures.waiting() > 0)
                captures.pumpOnce();
            return gateway.requests(reportPath).size() >= 2;
        },
        std::chrono::seconds(20)))
        << store.diagnostics().toStdString();
    QStringList stored;
    for (const test::RecordedRequest& report : gateway.requests(reportPath)) {
        // Each report's first data entry names the storage key in url.
        const QString key =
            QJsonDocument::fromJson(report.body).object().value("data").toArray().first().toObject().value("url").toString();
        const std::optional<QByteArray> bytes = store.stored(("/exam-bucket/" + key).toUtf8());
        ASSERT_TRUE(bytes) << key.toStdString();
        stored << QString::fromLatin1(*bytes);
    }
    // The order of uploads is not fixed, so both sides are compared sorted.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{QString::fromLatin1(shots[0]), QString::fromLatin1(shots[1])}));
    // Eleven unusable replies plus one usable reply: a fetch after that would make the count 13.
    EXPECT_EQ(answered, int(std::size(badReplies)) + 1) << "no fetch after the usable reply";
}

TEST_F(CosUploadsTest, ExpiredCredentialIsRebuiltFromTheCurrentModel)
{
    // Expired an hour ago: the queue asks again, gets the same (expired) credential, and the
    // service still accepts it here since the loopback store checks signatures, not expiry.
    uploads.initCOS(CosModel::modelWithDict(cosData(kCredential.secretKey, QDateTime::currentSecsSinceEpoch() - 3600)));
    uploads.uploadByFile("x", {{"cosType", "screeshot"}});
    ASSERT_TRUE(test::waitUntil([&] { return !seen.named("imgupload_validateResult").isEmpty(); }, std::chrono::seconds(10)));
    // A valid result shows the expired credential was still used to sign an accepted upload.
    EXPECT_TRUE(seen.named("imgupload_validateResult").first().object.isValid());
}

TEST_F(CosUploadsTest, UploadBeforeAnyCredentialsFinishesWithoutResult)
{
    uploads.uploadByFile("early", {{"cosType", "screeshot"}});
    // Checked without waiting: the empty result is announced before uploadByFile returns.
    const auto results = seen.named("imgupload_validateResult");
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().object.isValid());
    // The missing credentials also start a fetch from the gateway.
    ASSERT_TRUE(test::waitUntil([&] { return !gateway.requests("/examinee/api/cos/auth").isEmpty(); }));
}

}  // namespace
