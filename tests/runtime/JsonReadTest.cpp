/*
 * Tests the JSON value readers. integer reads a whole number, from a number or a digits-only
 * string, into qint64. decimalText gives a number or a string back as text. The object helpers
 * fall back to a given default when the key is absent or unreadable. Inputs start as JSON text, so
 * large identifiers reach the readers as the parser produced them.
 */
#include "runtime/JsonRead.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

// The value as the server would send it, parsed from JSON text so identifiers keep their precision.
QJsonValue fromJsonText(const char* text)
{
    // The brackets let a bare scalar parse, since the document holds an array or object at the
    // top; a parse failure gives Undefined, which the readers treat as absent.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.isArray() ? doc.array().first() : QJsonValue(QJsonValue::Undefined);
}

TEST(JsonRead, Integer)
{
    struct Case {
        const char* json;  // nullptr: an absent value
        std::optional<qint64> expected;
    };
    // 9007199254740993 is one past 2^53, which a double cannot hold exactly, so it must come back
    // exact both as a number and as text. 9223372036854775808 is one past the qint64 maximum and
    // is refused, while the minimum is kept. Fractions, exponents, padded or empty strings and
    // non-numbers all give nullopt.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"0", 0},
        {"\"42\"", 42},
        {"\"9007199254740993\"", 9007199254740993LL},
        {"9007199254740993", 9007199254740993LL},
        {"1234567890123456789", 1234567890123456789LL},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"1e300", std::nullopt},
        {"1.5", std::nullopt},
        {"\"1.5\"", std::nullopt},
        {"\"abc\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"  42\"", std::nullopt},
        {"\"42 \"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"{\"a\":1}", std::nullopt},
        {"[1]", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const QJsonValue value = c.json ? fromJsonText(c.json) : QJsonValue(QJsonValue::Undefined);
        EXPECT_EQ(json::integer(value), c.expected) << (c.json ? c.json : "(absent)");
    }
}

TEST(JsonRead, DecimalText)
{
    struct Case {
        const char* json;
        std::optional<QString> expected;
    };
    // Numbers come back as their decimal text and strings unchanged, even "abc"; only null, bools,
    // containers and absent values give nullopt.
    const Case cases[] = {
        {"1234567890123456789", QString("1234567890123456789")},
        {"9007199254740993", QString("9007199254740993")},
        {"1700000000123", QString("1700000000123")},
        {"1.5", QString("1.5")},
        {"0.1", QString("0.1")},
        {"-2", QString("-2")},
        {"\"1700000000123\"", QString("1700000000123")},
        {"\"abc\"", QString("abc")},
        {"null", std::nullopt},
        {"false", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const QJsonValue value = c.json ? fromJsonText(c.json) : QJsonValue(QJsonValue::Undefined);
        EXPECT_EQ(json::decimalText(value), c.expected) << (c.json ? c.json : "(absent)");
    }
}

TEST(JsonRead, ObjectReadersFallBack)
{
    const QJsonObject reply = QJsonDocument::fromJson(R"({"code":"abc","time":1700000000123,"msg":"ok"})").object();
    // "abc" is not an integer, so the default 0 comes back, as -1 does for the absent key; text
    // reads only strings, so the numeric time gives nullopt.
    EXPECT_EQ(json::integerOr(reply, "code"), 0);
    EXPECT_EQ(json::integerOr(reply, "missing", -1), -1);
    EXPECT_EQ(json::integerOr(reply, "time"), 1700000000123LL);
    EXPECT_EQ(json::decimalTextOr(reply, "time"), "1700000000123");
    EXPECT_EQ(json::decimalTextOr(reply, "missing", "-"), "-");
    EXPECT_EQ(json::text(reply.value("msg")), QString("ok"));
    EXPECT_EQ(json::text(reply.value("time")), std::nullopt);
}

}  // namespace
