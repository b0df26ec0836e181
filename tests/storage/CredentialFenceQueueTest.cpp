#include "network/storage/CredentialFenceQueue.h"
#include "platform/clock/FakeSystemClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace velmora::storage {
namespace {

// Stands in for the application delegate: hands out a signer for its current credential, at once
// or when told to, or an error.
class FakeCredentialSource final : public CredentialFenceQueueDelegate {
public:
    void fenceQueue(CredentialFenceQueue&, Continuation continueWith) override
    {
        ++requests;
        if (holdAnswers) {
            held.push_back(std::move(continueWith));
            return;
        }
        answer(continueWith);
    }

    void answer(const Continuation& continueWith) const
    {
        if (!error.isEmpty())
            continueWith(nullptr, error);
        else
            continueWith(std::make_shared<SigV4Signer>(credential), QString());
    }

    StorageCredential credential{QStringLiteral("id-1"), QStringLiteral("key-1"), QStringLiteral("token-1"), 1000, 2000};
    QString error;
    bool holdAnswers = false;
    std::vector<Continuation> held;
    int requests = 0;
};

class CredentialFenceQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setWallMillis(1500 * 1000);
        queue->setDelegate(&source);
    }

    // Runs one action and notes which secret id it got (or its error).
    void performAndRecord()
    {
        queue->perform([this](std::shared_ptr<const SigV4Signer> signer, const QString& error) {
            seen.append(signer ? signer->credential().secretId : QStringLiteral("error: ") + error);
        });
    }

    platform::FakeSystemClock clock;
    FakeCredentialSource source;
    std::shared_ptr<CredentialFenceQueue> queue = CredentialFenceQueue::create(&clock);
    QStringList seen;
};

TEST_F(CredentialFenceQueueTest, KeepsItsSignerUntilTheCredentialExpires)
{
    performAndRecord();
    performAndRecord();
    EXPECT_EQ(source.requests, 1);

    // New credentials at the source are not used while the held one is still valid.
    source.credential.secretId = QStringLiteral("id-2");
    source.credential.expiredTime = 3000;
    clock.setWallMillis(1999 * 1000 + 999);
    performAndRecord();
    EXPECT_EQ(source.requests, 1);

    clock.setWallMillis(2000 * 1000);
    performAndRecord();
    performAndRecord();
    EXPECT_EQ(source.requests, 2);
    EXPECT_EQ(seen, QStringList({"id-1", "id-1", "id-1", "id-2", "id-2"}));
}

TEST_F(CredentialFenceQueueTest, AnExpiredAnswerIsUsedOnceAndAskedForAgainNextTime)
{
    clock.setWallMillis(5000 * 1000);  // the source only has an expired credential
    performAndRecord();
    performAndRecord();
    EXPECT_EQ(source.requests, 2);
    EXPECT_EQ(seen, QStringList({"id-1", "id-1"}));
}

TEST_F(CredentialFenceQueueTest, ActionsWaitInOrderForALateAnswer)
{
    source.holdAnswers = true;
    performAndRecord();
    performAndRecord();
    performAndRecord();
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_EQ(source.held.size(), 1u);

    source.holdAnswers = false;
    source.answer(source.held.front());
    source.answer(source.held.front());  // a second answer to the same question is ignored
    EXPECT_EQ(source.requests, 1);
    EXPECT_EQ(seen, QStringList({"id-1", "id-1", "id-1"}));
}

TEST_F(CredentialFenceQueueTest, AnErrorEndsTheAskingActionAndTheNextOneAsksAgain)
{
    source.error = QStringLiteral("no credentials today");
    performAndRecord();
    source.error.clear();
    performAndRecord();
    EXPECT_EQ(source.requests, 2);
    EXPECT_EQ(seen, QStringList({"error: no credentials today", "id-1"}));
}

TEST_F(CredentialFenceQueueTest, PendingActionsFailWhenTheQueueIsReplaced)
{
    source.holdAnswers = true;
    performAndRecord();
    const auto continuation = source.held.front();
    queue.reset();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.front().startsWith(QLatin1String("error: ")));
    continuation(std::make_shared<SigV4Signer>(source.credential), QString());  // reaches nobody
    EXPECT_EQ(seen.size(), 1);
}

TEST_F(CredentialFenceQueueTest, SignsWithTheCurrentSignerAtTheClockTime)
{
    SigV4Request request;
    request.method = "PUT";
    request.url = QUrl(QStringLiteral("https://b.example.com/k.jpg"));
    request.payloadHash = SigV4Signer::sha256Hex("x");
    request.region = QStringLiteral("r1");
    std::optional<SigV4Signature> signature;
    queue->sign(request, [&](std::optional<SigV4Signature> s, const QString&) { signature = std::move(s); });
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->amzDate, "19700101T002500Z");
    EXPECT_EQ(signature->securityToken, "token-1");
    EXPECT_TRUE(signature->authorization.contains("Credential=id-1/19700101/r1/s3/aws4_request"));

    queue->setDelegate(nullptr);
    clock.setWallMillis(9000 * 1000);
    QString error;
    queue->sign(request, [&](std::optional<SigV4Signature> s, const QString& e) {
        signature = std::move(s);
        error = e;
    });
    EXPECT_FALSE(signature);
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace velmora::storage
