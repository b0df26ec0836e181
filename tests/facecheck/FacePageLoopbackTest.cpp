/*
 * End-to-end face photo tests over real sockets. Requests go through QtGatewayBackend to a
 * loopback HTTP server and uploads go through S3ObjectStorage to a checking object store. The
 * compare handler answers only when the store really holds the picture under the key named in the
 * request. Since replies arrive asynchronously, the tests poll with waitUntil and real timeouts,
 * while back-off delays still use the fixture's virtual time.
 */
#include "FaceCheckTestSupport.h"

#include "app/AppDelegate.h"
#include "network/gateway/QtGatewayBackend.h"
#include "network/storage/S3ObjectStorage.h"
#include "platform/activation/FakeAppActivator.h"
#include "platform/kiosk/FakeKioskLock.h"
#include "platform/relaunch/FakeRelauncher.h"
#include "platform/settingspane/FakeSettingsPaneOpener.h"

#include "common/LoopbackHttpServer.h"
#include "common/WaitUntil.h"
#include "common/S3CheckServer.h"

#include <QLabel>

using namespace velmora;
using namespace velmora::test;
using State = FaceCheckFlow::State;

namespace {

// The store verifies signatures against this credential, and the credentials reply hands out the
// same values, so uploads are signed with keys the store accepts.
const S3CheckServer::Credential kCredential{"AKIDFACEPAGE", "face/page+secret", "face-session-token"};
const QString kCredentialsPath = "/" + kCosAuth;

// The whole way of a face photo: the page's credentials request goes through the application
// delegate's storage uploads, the requests to a loopback gateway, the photo to the loopback object
// store that checks every signature with botocore.
class FacePageLoopback : public FacePageFixture {
protected:
    void SetUp() override
    {
        FacePageFixture::SetUp();
        QString error;
        ASSERT_TRUE(store.start(&error)) << error.toStdString();
        ASSERT_TRUE(server.isListening());
        // Gateway calls go to the loopback server, and the storage endpoint template points the
        // uploads at the store.
        DeploymentConfig config = SignedGateway::config(server.url("/"), "pepper");
        config.storageEndpointTemplate = store.endpointTemplate();
        // This replaces the fake transport from the base fixture, and no fixed server start time
        // is given.
        signedGateway.emplace(config, &transport, std::nullopt);
        // The page's uploads are carried out by the S3 client; TearDown clears this again.
        storage::ObjectStorage::setShared(&objectStorage);
        delegate.setExitHandler([] {});
        delegate.addNoti();

        // Valid from a minute ago to an hour ahead, so the credentials stay usable for the whole
        // test.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject credentials = ok(QJsonObject{
            {"appId", "1250000000"}, {"bucket", "exam-bucket"}, {"region", "ap-test"}, {"url", "exam/42"},
            {"startTime", now - 60}, {"expiredTime", now + 3600},
            {"credentials", QJsonObject{{"tmpSecretId", kCredential.secretId}, {"tmpSecretKey", kCredential.secretKey},
                                        {"sessionToken", kCredential.sessionToken}}}});
        // Queued replies are consumed one per request; once the queue is empty, every request gets
        // the full credentials.
        server.handle(kCredentialsPath, [this, credentials](const RecordedRequest&) {
            const QJsonObject reply = credentialReplies.isEmpty() ? credentials : credentialReplies.takeFirst();
            return ScriptedReply{200, QJsonDocument(reply).toJson()};
        });
        for (const char* path : {"/examinee/api/common/dun/face", "/examinee/api/common/face"}) {
            // Both compare paths share this handler. The next queued status is used, or 0 (a pass)
            // when the queue is empty, together with the current policy; a missing object gets a
            // 404 refusal.
            server.handle(path, [this](const RecordedRequest& request) {
                // The photo is compared only when the store holds it under the key it was given.
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                const auto stored = store.stored(("/exam-bucket/" + body.value("picUrl").toString()).toUtf8());
                // A missing object is recorded as an empty byte array, so a test can tell that a
                // compare came without a stored photo.
                storedPhotos << stored.value_or(QByteArray());
                const QJsonObject reply =
                    !stored ? refusal(404, "照片不存在") : compareReply(statuses.isEmpty() ? 0 : statuses.takeFirst(), policy);
                return ScriptedReply{200, QJsonDocument(reply).toJson()};
            });
        }
    }
    void TearDown() override
    {
        // The page is destroyed before the shared storage client it uploads through is cleared.
        page.reset();
        storage::ObjectStorage::setShared(nullptr);
        FacePageFixture::TearDown();
    }
    bool credentialsArrived()
    {
        // This polls in real time, because the credentials arrive over a socket.
        return waitUntil([this] { return delegate.cosModel() != nullptr; }, std::chrono::seconds(10));
    }
    bool settledIn(State state)
    {
        return waitUntil([&] { return page->flow().state() == state; }, std::chrono::seconds(20));
    }

    S3CheckServer store{kCredential};
    LoopbackHttpServer server;
    QtGatewayBackend transport;
    storage::S3ObjectStorage objectStorage;
    platform::FakeKioskLock kiosk;
    platform::FakeAppActivator activator;
    platform::FakeRelauncher relauncher;
    platform::FakeSettingsPaneOpener panes;
    // The delegate is declared after the fakes it is given, so it is constructed after them and
    // destroyed before them.
    AppDelegate delegate{{kiosk, activator, relauncher, panes}};
    // Answers to the credentials requests, in order; then the credentials above.
    QList<QJsonObject> credentialReplies;
    QList<int> statuses;
    QString policy = "0";
    QList<QByteArray> storedPhotos;
};

TEST_F(FacePageLoopback, PhotoIsStoredUnderAFaceKeyAndPassesTheCompare)
{
    // An empty faceType compares by the stored key; "base64" also sends the photo inline in
    // image64.
    for (const QString faceType : {"", "base64"}) {
        SCOPED_TRACE(faceType.toStdString());
        storedPhotos.clear();
        // A fresh wizard per pass keeps proceeded at 1 for each faceType.
        wizard = RecordingFaceWizard();
        open(faceType);
        ASSERT_TRUE(credentialsArrived());
        takePhoto();
        ASSERT_TRUE(settledIn(State::Passed)) << store.diagnostics().toStdString();
        ASSERT_EQ(storedPhotos.size(), 1);
        EXPECT_EQ(storedPhotos.first(), page->flow().imageData()) << "the store keeps the photo's bytes";
        const QString path = faceType.isEmpty() ? "/examinee/api/common/dun/face" : "/examinee/api/common/face";
        const QJsonObject body = QJsonDocument::fromJson(server.requests(path).last().body).object();
        EXPECT_TRUE(body.value("picUrl").toString().startsWith("exam/42/face_"));
        EXPECT_EQ(body.value("image64").toString().isEmpty(), faceType.isEmpty());
        EXPECT_TRUE(page->nextBtn()->buttonEnabled());
        click(page->nextBtn(), time.scheduler);
        EXPECT_EQ(wizard.proceeded, 1);
    }
}

TEST_F(FacePageLoopback, RefusalsUpToTheSmsFallback)
{
    // The first photo gets status 1 (a failed attempt). The second gets status 2 with policy "1",
    // which leads to the code entry.
    statuses = {1, 2};
    policy = "1";
    open();
    ASSERT_TRUE(credentialsArrived());
    takePhoto();
    ASSERT_TRUE(settledIn(State::FailedAttempt));
    EXPECT_TRUE(visible(page->photoBtn()));
    takePhoto();
    ASSERT_TRUE(settledIn(State::CodeEntry));
    EXPECT_TRUE(visible(page->secView()));
    EXPECT_EQ(page->phoneLabel()->text(), "13800000000");
    EXPECT_FALSE(devices.cameraTestRunning);
    EXPECT_EQ(storedPhotos.size(), 2);
    EXPECT_FALSE(storedPhotos.contains(QByteArray()));
}

// A 200 reply without the credentials is a failed fetch: asked again after the storage uploads'
// first back-off, and the photo taken then is stored with the credentials that came.
TEST_F(FacePageLoopback, ACredentialsReplyWithoutCredentialsIsRetriedThenThePhotoIsStored)
{
    // Bucket and path but no credentials object.
    credentialReplies = {ok(QJsonObject{{"bucket", "exam-bucket"}, {"url", "exam/42"}})};
    open();
    ASSERT_TRUE(waitUntil([&] { return server.requests(kCredentialsPath).size() == 1; }));
    // A predicate that is never true simply waits 100 ms, giving any late reaction to the first
    // reply time to show.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(delegate.cosModel(), nullptr) << "nothing set up from a reply without credentials";
    EXPECT_EQ(server.requests(kCredentialsPath).size(), 1);

    // The retry is scheduled on virtual time, so it only happens once the clock is moved past the
    // back-off.
    advance(std::chrono::seconds(1));
    ASSERT_TRUE(credentialsArrived());
    EXPECT_EQ(server.requests(kCredentialsPath).size(), 2);
    takePhoto();
    ASSERT_TRUE(settledIn(State::Passed)) << store.diagnostics().toStdString();
    ASSERT_EQ(storedPhotos.size(), 1);
    EXPECT_EQ(storedPhotos.first(), page->flow().imageData());
}

}  // namespace
