#include "common/S3CheckServer.h"
#include "common/WaitUntil.h"

#include "network/storage/CredentialFenceQueue.h"
#include "network/storage/ObjectKeyBuilder.h"
#include "network/storage/S3ObjectStorage.h"
#include "network/storage/SignatureProvider.h"
#include "platform/clock/FakeSystemClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <memory>
#include <mutex>

namespace velmora::storage {
namespace {

const test::S3CheckServer::Credential kServerCredential{QStringLiteral("AKIDLOOPBACKEXAMPLE"),
                                                  QStringLiteral("loopback/secret+key"),
                                                  QStringLiteral("loopback-session-token==")};

// The application delegate's part in miniature: signatures come from a credential queue whose
// credential source hands out the configured credential.
class QueueSigner final : public SignatureProvider, public CredentialFenceQueueDelegate {
public:
    explicit QueueSigner(StorageCredential credential) : credential(std::move(credential))
    {
        queue->setDelegate(this);
    }
    void signatureWithFields(const SigV4Request& request, Completion completion) override
    {
        queue->sign(request, std::move(completion));
    }
    void fenceQueue(CredentialFenceQueue&, Continuation continueWith) override
    {
        continueWith(std::make_shared<SigV4Signer>(credential), QString());
    }

    StorageCredential credential;
    std::shared_ptr<CredentialFenceQueue> queue = CredentialFenceQueue::create();
};

StorageCredential clientCredential(const QString& secretKey = kServerCredential.secretKey,
                                   const QString& token = kServerCredential.sessionToken)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return StorageCredential{kServerCredential.secretId, secretKey, token, now, now + 3600};
}

// What the finish callback reported.
struct Outcome {
    std::mutex mutex;
    bool finished = false;
    int calls = 0;
    std::optional<PutObjectResult> result;
    QString error;
    bool onMainThread = true;

    PutObjectRequest::Finish callback()
    {
        return [this](std::optional<PutObjectResult> r, const QString& e) {
            std::lock_guard lock(mutex);
            ++calls;
            finished = true;
            result = std::move(r);
            error = e;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }
    bool done()
    {
        std::lock_guard lock(mutex);
        return finished;
    }
};

class S3ObjectStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!server.start(&error))
            GTEST_FAIL() << error.toStdString();
        configuration = StorageServiceConfiguration::make(QStringLiteral("1250000000"), QStringLiteral("ap-test"),
                                                          server.endpointTemplate(), &error);
        ASSERT_TRUE(configuration) << error.toStdString();
    }

    // Uploads through a fresh storage client signed with the given credential; waits (bounded).
    void upload(const StorageCredential& credential, const QString& bucket, const QString& key,
                const QByteArray& body, Outcome& outcome)
    {
        auto signer = std::make_shared<QueueSigner>(credential);
        S3ObjectStorage storage;
        ASSERT_TRUE(storage.registerDefault(*configuration, signer));
        storage.putObject(PutObjectRequest{bucket, key, body, "image/jpeg", {}, outcome.callback()});
        ASSERT_TRUE(test::waitUntil([&] { return outcome.done(); }, std::chrono::seconds(15)))
            << server.diagnostics().toStdString();
    }

    test::S3CheckServer server{kServerCredential};
    std::optional<StorageServiceConfiguration> configuration;
};

TEST_F(S3ObjectStorageTest, UploadsLandUnderTheirKeyOnlyWhenTheSignatureChecksOut)
{
    struct Case {
        const char* name;
        StorageCredential credential;
        QString key;
        QByteArray encodedPath;
        bool accepted;
    };
    const Case cases[] = {
        {"plain key", clientCredential(), QStringLiteral("exam/7/screeshot_1700000000000.jpg"),
         "/exam-bucket/exam/7/screeshot_1700000000000.jpg", true},
        {"key with blanks and reserved characters", clientCredential(),
         QStringLiteral("exam 7/$face+\u4e2d_1.jpg"), "/exam-bucket/exam%207/%24face%2B%E4%B8%AD_1.jpg", true},
        {"wrong secret key", clientCredential(QStringLiteral("not-the-secret")),
         QStringLiteral("exam/7/wrong-secret.jpg"), "/exam-bucket/exam/7/wrong-secret.jpg", false},
        {"wrong session token", clientCredential(kServerCredential.secretKey, QStringLiteral("stale-token")),
         QStringLiteral("exam/7/wrong-token.jpg"), "/exam-bucket/exam/7/wrong-token.jpg", false},
    };
    QByteArray body("\xff\xd8\xff\xe0 jpeg bytes \x00\x01\x02", 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body.append(c.name);
        Outcome outcome;
        upload(c.credential, QStringLiteral("exam-bucket"), c.key, body, outcome);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.onMainThread);
        EXPECT_EQ(outcome.result.has_value(), c.accepted) << outcome.error.toStdString();
        const std::optional<QByteArray> stored = server.stored(c.encodedPath);
        if (c.accepted) {
            ASSERT_TRUE(outcome.result);
            EXPECT_EQ(outcome.result->key, c.key);
            EXPECT_EQ(outcome.result->bucket, QStringLiteral("exam-bucket"));
            ASSERT_TRUE(stored);
            EXPECT_EQ(*stored, body);
        } else {
            EXPECT_TRUE(outcome.error.contains(QLatin1String("403"))) << outcome.error.toStdString();
            EXPECT_FALSE(stored);
        }
    }
}

// The key is the server's prefix and the key format; whatever the prefix holds, the path signed is
// the path sent and the capture lands under its own key.
TEST_F(S3ObjectStorageTest, EveryKeyThePrefixCanGiveIsSignedAsSentAndLandsUnderItself)
{
    const QString prefixes[] = {
        QStringLiteral("exam/7"),       QStringLiteral("exam/./7"),    QStringLiteral("exam/../7"),
        QStringLiteral("./exam"),       QStringLiteral("../exam"),     QStringLiteral("."),
        QStringLiteral(".."),           QStringLiteral("exam/.a/7"),   QStringLiteral(".a/b"),
        QStringLiteral("exam/.a/.b/7"), QStringLiteral("a..b/c"),      QStringLiteral("exam./7."),
        QStringLiteral("exam/../../x"), QStringLiteral(".../...."),    QStringLiteral("exam/. /7"),
        QStringLiteral("考试/第 1 场"), QStringLiteral("exam//7"),     QStringLiteral("exam/7/"),
        QString(),
    };
    platform::FakeSystemClock clock;
    clock.setWallMillis(1700000000000);
    ObjectKeyBuilder keys(&clock);
    for (const QString& prefix : prefixes) {
        const QString key = keys.keyFor(prefix, QStringLiteral("face"));
        SCOPED_TRACE(key.toStdString());
        const QByteArray body = "capture " + key.toUtf8();
        Outcome outcome;
        upload(clientCredential(), QStringLiteral("exam-bucket"), key, body, outcome);
        ASSERT_TRUE(outcome.result) << outcome.error.toStdString() << server.diagnostics().toStdString();
        EXPECT_EQ(outcome.result->key, key);
        EXPECT_EQ(server.stored("/exam-bucket/" + SigV4Signer::uriEncode(key.toUtf8(), true)), body);
    }
}

TEST_F(S3ObjectStorageTest, UploadsThatCannotStartFinishWithoutResult)
{
    struct Case {
        const char* name;
        bool configured;
        QString bucket;
    };
    const Case cases[] = {
        {"not configured", false, QStringLiteral("exam-bucket")},
        {"bucket that is not a name", true, QStringLiteral("evil.example/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto signer = std::make_shared<QueueSigner>(clientCredential());
        S3ObjectStorage storage;
        if (c.configured)
            storage.registerDefault(*configuration, signer);
        Outcome outcome;
        storage.putObject(PutObjectRequest{c.bucket, QStringLiteral("k.jpg"), "x", "image/jpeg", {}, outcome.callback()});
        ASSERT_TRUE(test::waitUntil([&] { return outcome.done(); }));
        EXPECT_FALSE(outcome.result);
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_FALSE(outcome.onMainThread);
    }
}

TEST_F(S3ObjectStorageTest, AWrongLocalClockIsCorrectedFromTheServiceTime)
{
    for (const qint64 offset : {-3 * 3600 * 1000LL, 2 * 3600 * 1000LL}) {
        SCOPED_TRACE(offset);
        platform::FakeSystemClock clock;
        clock.setWallMillis(QDateTime::currentMSecsSinceEpoch() + offset);
        auto signer = std::make_shared<QueueSigner>(clientCredential());
        S3ObjectStorage storage(nullptr, &clock);
        storage.registerDefault(*configuration, signer);

        const QString key = QStringLiteral("skew/%1.jpg").arg(offset);
        Outcome outcome;
        storage.putObject(PutObjectRequest{QStringLiteral("exam-bucket"), key, "skewed", "image/jpeg", {}, outcome.callback()});
        ASSERT_TRUE(test::waitUntil([&] { return outcome.done(); }, std::chrono::seconds(15)));
        EXPECT_TRUE(outcome.result) << outcome.error.toStdString() << server.diagnostics().toStdString();
        EXPECT_EQ(server.stored("/exam-bucket/" + key.toUtf8()), std::optional<QByteArray>("skewed"));
    }
}

TEST_F(S3ObjectStorageTest, TheFirstRegistrationStaysInForce)
{
    auto first = std::make_shared<QueueSigner>(clientCredential());
    auto second = std::make_shared<QueueSigner>(clientCredential(QStringLiteral("other")));
    S3ObjectStorage storage;
    EXPECT_TRUE(storage.registerDefault(*configuration, first));

    QString error;
    const auto elsewhere = StorageServiceConfiguration::make(QStringLiteral("9"), QStringLiteral("ap-other"),
                                                             server.endpointTemplate(), &error);
    ASSERT_TRUE(elsewhere) << error.toStdString();
    EXPECT_FALSE(storage.registerDefault(*elsewhere, second));
    EXPECT_EQ(storage.configuration()->region, QStringLiteral("ap-test"));

    // Uploads are still signed by the first provider, which holds the right secret.
    Outcome outcome;
    storage.putObject(PutObjectRequest{QStringLiteral("exam-bucket"), QStringLiteral("first.jpg"), "x", "image/jpeg", {},
                                       outcome.callback()});
    ASSERT_TRUE(test::waitUntil([&] { return outcome.done(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(outcome.result) << outcome.error.toStdString();
}

TEST_F(S3ObjectStorageTest, AProviderGoneBeforeTheUploadEndsItWithoutResult)
{
    auto signer = std::make_shared<QueueSigner>(clientCredential());
    S3ObjectStorage storage;
    ASSERT_TRUE(storage.registerDefault(*configuration, signer));
    signer.reset();  // the application delegate went first

    Outcome outcome;
    storage.putObject(PutObjectRequest{QStringLiteral("exam-bucket"), QStringLiteral("late.jpg"), "x", "image/jpeg", {},
                                       outcome.callback()});
    ASSERT_TRUE(test::waitUntil([&] { return outcome.done(); }));
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, QStringLiteral("object storage has no signature provider"));
    EXPECT_FALSE(server.stored("/exam-bucket/late.jpg"));
}

// Uploads start on the exam room's worker queue, so the shared client may be asked for first there
// (when the storage configuration failed, nothing on the main thread has touched it yet). Its network
// manager must still live on the main thread, or no reply is ever delivered; the services make it
// there at start-up and end it before the application.
TEST_F(S3ObjectStorageTest, TheSharedClientFirstUsedOnAWorkerThreadWorksOnTheMainThread)
{
    ObjectStorage* shared = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&shared] { shared = &ObjectStorage::shared(); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    ASSERT_NE(shared, nullptr);
    auto* client = dynamic_cast<S3ObjectStorage*>(shared);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->thread(), QCoreApplication::instance()->thread());

    // The shared client keeps its provider for the rest of the run.
    static auto signer = std::make_shared<QueueSigner>(clientCredential());
    ASSERT_TRUE(client->registerDefault(*configuration, signer));
    Outcome outcome;
    client->putObject(PutObjectRequest{QStringLiteral("exam-bucket"), QStringLiteral("worker-first.jpg"), "w",
                                       "image/jpeg", {}, outcome.callback()});
    ASSERT_TRUE(test::waitUntil([&] { return outcome.done(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(outcome.result) << outcome.error.toStdString();
}

}  // namespace
}  // namespace velmora::storage
