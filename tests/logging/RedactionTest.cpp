#include "support/logging/Redaction.h"

#include <gtest/gtest.h>

namespace velmora::logging {
namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(Redaction, MasksSecretValuesAndLeavesTheRest)
{
    const Case cases[] = {
        {R"({"logintoken":"abc123","name":"Li"})", R"({"logintoken":"***","name":"Li"})"},
        {"{\n    \"loginToken\" : \"abc\",\n    \"userId\": 7\n}", "{\n    \"loginToken\" : \"***\",\n    \"userId\": 7\n}"},
        {R"(payload {\"wsToken\":\"t-1\",\"role\":\"0\"})", R"(payload {\"wsToken\":\"***\",\"role\":\"0\"})"},
        {R"({"secretId": 123456, "expire": 60})", R"({"secretId": ***, "expire": 60})"},
        {R"({"sign":"a\"b","trtc_sign":"q","userSig":"u"})", R"({"sign":"***","trtc_sign":"***","userSig":"***"})"},
        {R"({"tmpSecretId":"id","tmpSecretKey":"key","sessionToken":"st","salt":"s","signingSalt":"ss"})",
         R"({"tmpSecretId":"***","tmpSecretKey":"***","sessionToken":"***","salt":"***","signingSalt":"***"})"},
        {"GET /api/x?a=1&token=abc%2F&b=2 done", "GET /api/x?a=1&token=***&b=2 done"},
        {"sign=ff00&t=17", "sign=***&t=17"},
        {"x-amz-security-token: AbC/+=\nHost: h", "x-amz-security-token: ***\nHost: h"},
        {"Authorization: AWS4-HMAC-SHA256 Credential=AKID/20240101, Signature=ff\nnext",
         "Authorization: ***\nnext"},
        {"secretKey = s3cr3t; user = 1", "secretKey = ***; user = 1"},
        {R"(userSig="xyz abc" ok)", R"(userSig="***" ok)"},
        // Look-alike words stay as they were.
        {R"(design=blue tokens=3 "tokenExpire": 100 sign in please, token expired)",
         R"(design=blue tokens=3 "tokenExpire": 100 sign in please, token expired)"},
        {R"({"token":""})", R"({"token":""})"},
        {"当前版本=1.0.0", "当前版本=1.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redact(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

}  // namespace
}  // namespace velmora::logging
