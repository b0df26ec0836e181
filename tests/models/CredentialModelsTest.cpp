/*
 * Checks that TRTCModel, CosModel and RTMModel fill their fields from JSON objects. Each model has
 * a table of rows, and each row holds a JSON text and the field values expected afterwards. A
 * parameterized test parses the text with objectOf, passes the object to modelWithDict and
 * compares the fields one by one. The rows cover numbers sent as texts, texts sent as numbers,
 * nulls, absent keys and nested objects. LabelName names each instance after its row's label.
 */
#include "models/CosModel.h"
#include "models/RTMModel.h"
#include "models/TRTCModel.h"

#include "ModelJson.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using test::PrintTo;

// One row per reply. Every field a reply omits or sends as null is expected to fall back to empty
// text or zero.
struct TrtcCase {
    const char* label;
    const char* reply;  // a whole gateway reply; the model is built from its `data`
    const char* sign;
    qint64 sdkAppId;
    const char* userId;
    const char* channelId;
    const char* secondId;
    const char* roomId;
    qint64 expire;
};

// In the second row, sdkappid and expire are parsed from texts, and the leading blank of " 60" is
// skipped. channelId and user_id arrive as numbers and must become decimal text. The 19-digit
// user_id must keep every digit, although a double cannot hold that number exactly.
const TrtcCase kTrtcCases[] = {
    {"as sent",
     R"({"code": 200, "data": {"trtc_sign": "eJw-sig", "trtc_sdkappid": 1400000001, "user_id": "u_1",
         "channelId": "8812", "secondId": "u_1_2", "roomId": "r-9", "watermark": "w", "expire": 86400}})",
     "eJw-sig", 1400000001, "u_1", "8812", "u_1_2", "r-9", 86400},
    {"numbers as texts, texts as numbers",
     R"({"data": {"trtc_sdkappid": "1400000001", "expire": " 60", "channelId": 8812,
         "user_id": 9007199254740993123}})",
     "", 1400000001, "9007199254740993123", "8812", "", "", 60},
    {"nulls", R"({"data": {"trtc_sign": null, "trtc_sdkappid": null, "roomId": null}})", "", 0, "", "", "", "", 0},
    {"no data", R"({"code": 200})", "", 0, "", "", "", "", 0},
};

class TRTCModelCases : public ::testing::TestWithParam<TrtcCase> {};

TEST_P(TRTCModelCases, ReadsRoomCredentials)
{
    const TrtcCase& c = GetParam();
    // Only the reply's `data` object reaches the model. For the "no data" row, value() returns an
    // undefined value whose toObject() is empty, so the model is built from {} and keeps every
    // default.
    const auto model = TRTCModel::modelWithDict(test::objectOf(c.reply).value(u"data").toObject());
    EXPECT_EQ(model->trtc_sign, c.sign);
    EXPECT_EQ(model->trtc_sdkappid, c.sdkAppId);
    EXPECT_EQ(model->user_id, c.userId);
    EXPECT_EQ(model->channelId, c.channelId);
    EXPECT_EQ(model->secondId, c.secondId);
    EXPECT_EQ(model->roomId, c.roomId);
    EXPECT_EQ(model->expire, c.expire);
}

// LabelName makes each test name from its label by replacing every character that is not a letter
// or digit with an underscore.
INSTANTIATE_TEST_SUITE_P(Models, TRTCModelCases, ::testing::ValuesIn(kTrtcCases), test::LabelName());

struct CosCase {
    const char* label;
    const char* data;
    const char* secretId;
    const char* secretKey;
    const char* token;
    const char* bucket;
    qint64 startTime;
    qint64 expiredTime;
};

// The secret id, the secret key and the session token are read only from the nested `credentials`
// object. When that object is null, absent or not an object, those three stay empty while bucket
// is still read. In "1718001800.5" the part after the dot is dropped, which gives 1718001800.
const CosCase kCosCases[] = {
    {"nested credentials",
     R"({"appId": "1250000000", "expiration": "2024-06-10T10:00:00Z", "region": "ap-x", "bucket": "exam-1250000000",
         "url": "exam/123", "startTime": 1718000000, "expiredTime": 1718001800,
         "credentials": {"tmpSecretId": "AKIDtmp", "tmpSecretKey": "keytmp", "sessionToken": "tok"}})",
     "AKIDtmp", "keytmp", "tok", "exam-1250000000", 1718000000, 1718001800},
    {"times as texts", R"({"startTime": "1718000000", "expiredTime": "1718001800.5"})", "", "", "", "", 1718000000,
     1718001800},
    {"credentials null", R"({"bucket": "b", "credentials": null})", "", "", "", "b", 0, 0},
    {"credentials absent", R"({"bucket": "b"})", "", "", "", "b", 0, 0},
    {"credentials not an object", R"({"credentials": "AKID"})", "", "", "", "", 0, 0},
    {"credentials at the top level are not read", R"({"tmpSecretId": "x", "sessionToken": "y"})", "", "", "", "", 0,
     0},
};

class CosModelCases : public ::testing::TestWithParam<CosCase> {};

TEST_P(CosModelCases, ReadsCredentialsOnlyFromTheirObject)
{
    const CosCase& c = GetParam();
    const auto model = CosModel::modelWithDict(test::objectOf(c.data));
    EXPECT_EQ(model->secretID, c.secretId);
    EXPECT_EQ(model->secretKey, c.secretKey);
    EXPECT_EQ(model->cosToken, c.token);
    EXPECT_EQ(model->bucket, c.bucket);
    EXPECT_EQ(model->startTime, c.startTime);
    EXPECT_EQ(model->expiredTime, c.expiredTime);
}

INSTANTIATE_TEST_SUITE_P(Models, CosModelCases, ::testing::ValuesIn(kCosCases), test::LabelName());

// Reuses the first row to check the plain text fields the table leaves out. expiration is expected
// back exactly as sent, not parsed.
TEST(CosModel, KeepsTheOtherTexts)
{
    const auto model = CosModel::modelWithDict(test::objectOf(kCosCases[0].data));
    EXPECT_EQ(model->appId, "1250000000");
    EXPECT_EQ(model->expiration, "2024-06-10T10:00:00Z");
    EXPECT_EQ(model->region, "ap-x");
    EXPECT_EQ(model->url, "exam/123");
}

struct RtmCase {
    const char* label;
    const char* data;
    const char* examGroup;
    const char* userName;
    const char* wsToken;
    qint64 expire;
    const char* firstId;
    const char* secondId;
    const char* teamGroup;
};

// The name is read from the key userName into the member user_name, so a user_name key is ignored.
// Ids sent as numbers become decimal text, and the 19-digit one keeps all its digits.
const RtmCase kRtmCases[] = {
    {"as sent",
     R"({"examGroup": "g-1", "userName": "张三", "wsToken": "ws-secret", "expire": 3600, "firstId": "f1",
         "secondId": "s1", "teamGroup": "t1"})",
     "g-1", "张三", "ws-secret", 3600, "f1", "s1", "t1"},
    {"ids as numbers", R"({"firstId": 1234567890123456789, "secondId": 2, "expire": "3600"})", "", "", "", 3600,
     "1234567890123456789", "2", ""},
    {"the key is userName, not user_name", R"({"user_name": "x"})", "", "", "", 0, "", "", ""},
    {"nulls", R"({"wsToken": null, "teamGroup": null, "expire": null})", "", "", "", 0, "", "", ""},
};

class RTMModelCases : public ::testing::TestWithParam<RtmCase> {};

TEST_P(RTMModelCases, ReadsTheMessagingLogin)
{
    const RtmCase& c = GetParam();
    const auto model = RTMModel::modelWithDict(test::objectOf(c.data));
    EXPECT_EQ(model->examGroup, c.examGroup);
    // The expected name is non-ASCII, so it is decoded from the literal's UTF-8 bytes before the
    // comparison.
    EXPECT_EQ(model->user_name, QString::fromUtf8(c.userName));
    EXPECT_EQ(model->wsToken, c.wsToken);
    EXPECT_EQ(model->expire, c.expire);
    EXPECT_EQ(model->firstId, c.firstId);
    EXPECT_EQ(model->secondId, c.secondId);
    EXPECT_EQ(model->teamGroup, c.teamGroup);
}

INSTANTIATE_TEST_SUITE_P(Models, RTMModelCases, ::testing::ValuesIn(kRtmCases), test::LabelName());

}  // namespace
