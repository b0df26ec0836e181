#include "support/logging/Redaction.h"

#include <QJsonDocument>
#include <QJsonObject>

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
        // Quoted inside another string: the escaped quote within the value does not end it.
        {R"(\"logintoken\":\"ab\\\"SECRETPART123\",\"x\":1)", R"(\"logintoken\":\"***\",\"x\":1)"},
        // A key=value inside a JSON string, and a cut text that ends inside a value.
        {R"({"url":"/a?token=abc&b=2","sign":"d)", R"({"url":"/a?token=***&b=2","sign":"***)"},
        // Only the secret goes: our own field separators after it stay.
        {"https://gw/api/x?t=17&sign=9f86d081884c7d65===GET 请求返回的数据===",
         "https://gw/api/x?t=17&sign=***===GET 请求返回的数据==="},
        {"token=YWJj==&next=1 salt=c2FsdA==", "token=***&next=1 salt=***"},
        // Look-alike words stay as they were.
        {R"(design=blue tokens=3 "tokenExpire": 100 sign in please, token expired)",
         R"(design=blue tokens=3 "tokenExpire": 100 sign in please, token expired)"},
        {R"({"token":""})", R"({"token":""})"},
        // A text ending in "token:" reads as a quoted value up to the next quote; that quote still
        // opens the next key.
        {R"({"msg":"bad token:","token":"SECRET1"})", R"({"msg":"bad token:"***"token":"***"})"},
        {R"({"a":"x token:'","loginToken":"SECRET2'tail"})", R"({"a":"x token:'","loginToken":"***"})"},
        {"当前版本=1.0.0", "当前版本=1.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redact(QString::fromUtf8(c.input)).toStdString(), c.expected) << c.input;
}

TEST(Redaction, TextWithoutSecretsComesBackUnchanged)
{
    const QString backslashes(200000, u'\\');
    const QString texts[] = {
        backslashes,
        QStringLiteral("{\"msg\":\"") + backslashes + QStringLiteral("\",\"code\":500}"),
        QStringLiteral("\"") + backslashes + QStringLiteral("\"name\":\"") + backslashes,
        QString(100000, u'"'),
        QStringLiteral("\"token") + backslashes,  // a key that never becomes a pair
    };
    for (const QString& text : texts)
        EXPECT_EQ(redact(text), text) << qPrintable(text.left(40));
}

// Wraps a JSON text as a string value of another object, `depth` times over.
QString nested(QString text, int depth)
{
    for (int i = 0; i < depth; ++i)
        text = QString::fromUtf8(QJsonDocument(QJsonObject{{"payload", text}}).toJson(QJsonDocument::Compact));
    return text;
}

// Undoes nested(); an empty object when the text is no longer JSON.
QJsonObject unwrap(const QString& text, int depth)
{
    QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (int i = 0; i < depth; ++i)
        object = QJsonDocument::fromJson(object.value("payload").toString().toUtf8()).object();
    return object;
}

TEST(Redaction, RemovesEveryHostileValueWholeAtAnyDepthOfEscaping)
{
    const QString hostile[] = {
        QStringLiteral("ab\"SECRETPART123"),
        QStringLiteral("\\"),
        QStringLiteral("SECRET\\"),
        QStringLiteral("\\\"SECRET\\\\\""),
        QStringLiteral("\"\""),
        QStringLiteral("\\u0022SECRET\\n"),
        QStringLiteral("\",\"name\":\"forged"),
        QStringLiteral("line\nbreak\ttab\rSECRET\x01"),
        QStringLiteral("密钥🔑SECRET"),
        QStringLiteral("token=SECRET&sign=\"x\""),
        QString(100000, u'\\'),
        QString(100000, u'"'),
        QString(300000, u'x') + QStringLiteral("\\\"SECRET"),
    };
    for (const QString& value : hostile) {
        for (const char* key : {"logintoken", "sessionToken", "tmpSecretKey", "sign"}) {
            const QJsonObject reply{{key, value}, {"name", "Li"}};
            for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
                const QString text = QString::fromUtf8(QJsonDocument(reply).toJson(format));
                for (int depth = 0; depth <= 3; ++depth) {
                    const QString redacted = redact(nested(text, depth));
                    const QJsonObject back = unwrap(redacted, depth);
                    const std::string label = std::string(key) + " depth " + std::to_string(depth) + " value " +
                                              value.left(30).toStdString();
                    EXPECT_EQ(back.value(key).toString(), "***") << label;
                    EXPECT_EQ(back.value("name").toString(), "Li") << label;
                    EXPECT_FALSE(redacted.contains("SECRET")) << label;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::logging
