// The upload queue of the exam captures: the pump's cadence, upload results, reports and "ban".

#include "captures/CaptureTestSupport.h"
#include "common/VirtualTime.h"

#include "network/clock/ServerClock.h"
#include "network/storage/ObjectStorage.h"
#include "network/uploads/CaptureUploads.h"
#include "platform/clock/FakeSystemClock.h"
#include "runtime/DeploymentConfig.h"
#include "support/SystemCacheTools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kServerMillis = 1760000000000;

std::shared_ptr<ImageModel> picture(const char* bytes, const char* type, const char* status, const char* time)
{
    auto model = ImageModel::modelWithDict();
    model->imgData = QByteArray(bytes);
    model->type = QString::fromLatin1(type);
    model->status = QString::fromLatin1(status);
    model->time = QString::fromLatin1(time);
    return model;
}

class CaptureUploadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        signedGateway.emplace(test::SignedGateway::config(QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("pepper")),
                              nullptr, std::nullopt);
        Executor::setShared(&executor);
        platform::SystemClock::setShared(&clock);
        clock.setUptimeSeconds(100);
        clock.setWallMillis(kServerMillis);
        ServerClock::shared().synchronise(kServerMillis);
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("tok-1"), QStringLiteral("logintoken"));
        uploads = std::make_unique<CaptureUploads>(std::make_unique<test::FakeGatewayHandle>(reports));
    }

    // An upload result as object storage announces it.
    void finish(const std::optional<QString>& key, QVariantMap info, const QByteArray& bytes = "jpeg")
    {
        info.insert(QStringLiteral("imgData"), bytes);
        QVariant object;
        if (key)
            object = QVariant::fromValue(storage::PutObjectResult{QStringLiteral("bucket"), *key, {}, {}});
        NotificationCenter::defaultCenter().post(QStringLiteral("imgupload_validateResult"), object, info);
    }

    static QVariantMap info(const char* type, const char* status, const char* cosType = "aiface")
    {
        return {{"cosType", cosType}, {"type", type}, {"status", status}, {"time", "1760000000123"}};
    }

    test::VirtualTime time;
    std::optional<test::SignedGateway> signedGateway;
    test::InlineExecutor executor;
    platform::FakeSystemClock clock;
    std::shared_ptr<test::FakeGateway> reports = std::make_shared<test::FakeGateway>();
    test::SeenNotes seen{{"cos_uploadByFile", "send_ban_message_to_rtm"}};
    std::unique_ptr<CaptureUploads> uploads;
};

TEST_F(CaptureUploadsTest, PumpSendsOnePicturePerSecondOldestFirst)
{
    uploads->addPicture(picture("a", "0", "0", "1"));
    uploads->addPicture(picture("b", "1", "2", "2"));
    uploads->addPicture(picture("c", "0", "0", "3"));
    uploads->startPump();
    uploads->startPump();  // no second pump

    time.scheduler.advance(999ms);
    EXPECT_TRUE(seen.notes.isEmpty());
    QByteArrayList sent;
    for (int second = 1; second <= 4; ++second) {
        time.scheduler.advance(1s);
        ASSERT_EQ(seen.notes.size(), std::min(second, 3)) << "after " << second << " s";
    }
    for (const Notification& note : seen.notes)
        sent << note.object.toByteArray();
    EXPECT_EQ(sent, (QByteArrayList{"a", "b", "c"}));
    const QVariantMap expected{{"cosType", "aiface"}, {"type", "1"}, {"status", "2"}, {"time", "2"}};
    EXPECT_EQ(seen.notes[1].userInfo, expected);
    EXPECT_EQ(seen.notes[0].userInfo.value("cosType"), QVariant(QStringLiteral("screeshot")));
    EXPECT_EQ(uploads->waiting(), 0);
}

TEST_F(CaptureUploadsTest, PictureWithoutBytesIsDroppedByThePump)
{
    auto empty = picture("", "0", "0", "1");
    empty->imgData = QByteArray();
    uploads->addPicture(empty);
    uploads->addPicture(picture("b", "0", "0", "2"));
    uploads->pumpOnce();
    EXPECT_TRUE(seen.notes.isEmpty());
    uploads->pumpOnce();
    ASSERT_EQ(seen.notes.size(), 1);
    EXPECT_EQ(seen.notes[0].object.toByteArray(), QByteArray("b"));
}

TEST_F(CaptureUploadsTest, FailedUploadReturnsIntactAndIsNotReported)
{
    for (const std::optional<QString>& key : {std::optional<QString>(), std::optional<QString>(QString())}) {
        finish(key, info("1", "2"), "suspect-bytes");
        ASSERT_EQ(uploads->waiting(), 1);
        uploads->pumpOnce();
        ASSERT_EQ(seen.notes.size(), 1);
        const Notification again = seen.notes.takeFirst();
        EXPECT_EQ(again.object.toByteArray(), QByteArray("suspect-bytes"));
        EXPECT_EQ(again.userInfo, info("1", "2"));
    }
    EXPECT_TRUE(reports->sent.empty());
}

TEST_F(CaptureUploadsTest, FacePhotoResultsAreNotOurs)
{
    finish(QStringLiteral("k"), info("", "", "face"));
    finish(std::nullopt, info("", "", "face"));
    EXPECT_TRUE(reports->sent.empty());
    EXPECT_EQ(uploads->waiting(), 0);
}

TEST_F(CaptureUploadsTest, StoredPictureIsReportedAndOnlyAReportedSuspectBans)
{
    struct Row {
        const char* name;
        const char* type;
        const char* status;
        QVariant roomId;
        QByteArray reply;
        bool ban;
    };
    const Row rows[] = {
        {"suspect, code number", "1", "2", QVariant(), R"({"code":200})", true},
        {"suspect, code text", "1", "2", QVariant(QStringLiteral("r-9")), R"({"code":"200"})", true},
        {"suspect, refused", "1", "2", QVariant(), R"({"code":500})", false},
        {"suspect, no code", "1", "2", QVariant(), R"({})", false},
        {"suspect, code not whole", "1", "2", QVariant(), R"({"code":200.5})", false},
        {"suspect, code huge", "1", "2", QVariant(), R"({"code":1e300})", false},
        {"suspect, code huge negative", "1", "2", QVariant(), R"({"code":-1e300})", false},
        {"suspect, code two to the 63rd", "1", "2", QVariant(), R"({"code":9223372036854775808})", false},
        {"screenshot", "0", "0", QVariant(qint64(4242)), R"({"code":200})", false},
        {"face picture not suspect", "1", "0", QVariant(), R"({"code":200})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemCacheTools::saveUserDefaultInforByValue(row.roomId, QStringLiteral("roomId"));
        reports->sent.clear();
        reports->cancelAll();
        seen.notes.clear();
        finish(QStringLiteral("exam/aiface/1760000000123.jpg"), info(row.type, row.status));
        ASSERT_EQ(reports->sent.size(), 1u);
        const auto& request = reports->sent.front();
        const QUrl url(request.url);
        EXPECT_EQ(url.path(), QStringLiteral("/examinee/web/examinee/save/screenshots"));
        EXPECT_TRUE(QUrlQuery(url).hasQueryItem(QStringLiteral("sign")));
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("t")), QString::number(kServerMillis));
        const GatewayBackend::Headers headers{{"Content-Type", "application/json;charset=UTF-8"},
                                              {"logintoken", "tok-1"},
                                              {"clienttype", "mac"}};
        EXPECT_EQ(request.headers, headers);
        QJsonObject expected{{"data", QJsonArray{QJsonObject{{"type", row.type},
                                                             {"status", row.status},
                                                             {"url", "exam/aiface/1760000000123.jpg"},
                                                             {"timeStamp", "1760000000123"}}}}};
        if (row.roomId.isValid())
            expected.insert("roomId", QJsonValue::fromVariant(row.roomId));
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), expected);
        reports->answer(row.reply);
        EXPECT_EQ(seen.named("send_ban_message_to_rtm").size(), row.ban ? 1 : 0);
        EXPECT_EQ(uploads->waiting(), 0);
    }
}

TEST_F(CaptureUploadsTest, FailedReportIsRetriedWithGrowingDelaysAndStillBans)
{
    finish(QStringLiteral("k1"), info("1", "2"));
    const Duration delays[] = {2s, 4s, 8s};
    for (const Duration delay : delays) {
        reports->fail();
        const size_t before = reports->sent.size();
        time.scheduler.advance(delay - 1ms);
        EXPECT_EQ(reports->sent.size(), before);
        time.scheduler.advance(1ms);
        ASSERT_EQ(reports->sent.size(), before + 1);
        EXPECT_EQ(reports->sent.back().body, reports->sent.front().body);
    }
    EXPECT_TRUE(seen.named("send_ban_message_to_rtm").isEmpty());
    reports->answer(R"({"code":200})");
    EXPECT_EQ(seen.named("send_ban_message_to_rtm").size(), 1);
    EXPECT_EQ(time.scheduler.pendingCount(), 0);
}

TEST_F(CaptureUploadsTest, FailedReportIsGivenUpWithinItsBounds)
{
    finish(QStringLiteral("k1"), info("1", "2"));
    for (int round = 0; round < 10 && reports->hasPending(); ++round) {
        reports->fail();
        time.scheduler.advance(10min);
    }
    EXPECT_EQ(reports->sent.size(), size_t(CaptureUploads::kReportAttempts));
    EXPECT_EQ(time.scheduler.pendingCount(), 0);
    EXPECT_TRUE(seen.named("send_ban_message_to_rtm").isEmpty());
}

}  // namespace
}  // namespace velmora
