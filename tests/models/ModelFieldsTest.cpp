/*
 * Pins down what the shared readers in `fields` make of one key, value shape by value shape. Each
 * table row gives the JSON {"v": ...}, or {} for a missing key, together with the result each
 * reader should return. One parameterized test runs every reader on every row. A separate test
 * drives leadingInteger directly to its 64-bit bounds and through its handling of signs and junk.
 */
#include "models/ModelFields.h"

#include "ModelJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace velmora;

namespace {

using test::PrintTo;

// Each row is the object {"v": <value>} (or {} for a missing key) and what each field kind reads.
struct FieldCase {
    const char* label;
    const char* json;
    const char* text;
    const char* decimalText;
    // Parses the leading digits of a text after skipping blanks, and clamps at the qint64 limits
    // instead of wrapping around.
    qint64 integer;
    std::optional<qint64> readable;  // what a countdown or a time makes of it; nothing: no integer
};

// Worked rows. "12abc" gives the integer 12 from its leading digits. 12.9 gives decimalText "12"
// because fractions truncate toward zero. 1e20 keeps all 21 digits in decimalText, while integer
// clamps to the qint64 maximum and readableInteger gives nothing. readableInteger also gives
// nothing for non-numeric text, booleans and containers, yet it gives 0 for null and for a missing
// key.
const FieldCase kFieldCases[] = {
    {"string", R"({"v": "abc"})", "abc", "abc", 0, std::nullopt},
    {"numeric string", R"({"v": "42"})", "42", "42", 42, 42},
    {"string with leading blanks", R"({"v": "  \t42"})", "  \t42", "  \t42", 42, 42},
    {"string with trailing text", R"({"v": "12abc"})", "12abc", "12abc", 12, 12},
    {"negative string", R"({"v": "-7"})", "-7", "-7", -7, -7},
    {"string keeps leading zeros", R"({"v": "0012"})", "0012", "0012", 12, 12},
    {"empty string", R"({"v": ""})", "", "", 0, std::nullopt},
    {"whole number", R"({"v": 10})", "10", "10", 10, 10},
    {"negative number", R"({"v": -3})", "-3", "-3", -3, -3},
    {"fraction truncates toward zero", R"({"v": 12.9})", "12.9", "12", 12, 12},
    {"negative fraction truncates toward zero", R"({"v": -12.9})", "-12.9", "-12", -12, -12},
    {"19-digit number stays exact", R"({"v": 9007199254740993123})", "9007199254740993123", "9007199254740993123",
     9007199254740993123LL, 9007199254740993123LL},
    {"19-digit string stays exact", R"({"v": "9007199254740993123"})", "9007199254740993123", "9007199254740993123",
     9007199254740993123LL, 9007199254740993123LL},
    {"largest 64-bit number", R"({"v": 9223372036854775807})", "9223372036854775807", "9223372036854775807",
     std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    {"number beyond 64 bits keeps its digits, integer saturates", R"({"v": 1e20})", "1e+20",
     "100000000000000000000", std::numeric_limits<qint64>::max(), std::nullopt},
    {"string beyond 64 bits saturates", R"({"v": "99999999999999999999"})", "99999999999999999999",
     "99999999999999999999", std::numeric_limits<qint64>::max(), std::nullopt},
    {"negative string beyond 64 bits saturates", R"({"v": "-99999999999999999999"})", "-99999999999999999999",
     "-99999999999999999999", std::numeric_limits<qint64>::min(), std::nullopt},
    {"true", R"({"v": true})", "1", "1", 1, std::nullopt},
    {"false", R"({"v": false})", "0", "0", 0, std::nullopt},
    {"null", R"({"v": null})", "", "0", 0, 0},
    {"missing", R"({})", "", "0", 0, 0},
    {"list", R"({"v": [1, 2]})", "", "0", 0, std::nullopt},
    {"object", R"({"v": {"a": 1}})", "", "0", 0, std::nullopt},
};

class FieldKinds : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldKinds, ReadEveryValueShape)
{
    const FieldCase& c = GetParam();
    const QJsonObject dict = test::objectOf(c.json);
    EXPECT_EQ(fields::text(dict, u"v"), QString::fromUtf8(c.text));
    // flag is expected to match text on every row, with booleans reading as "1" and "0".
    EXPECT_EQ(fields::flag(dict, u"v"), QString::fromUtf8(c.text));
    // decimalText differs from text only for fractions and huge numbers, and it turns null,
    // missing and container values into "0".
    EXPECT_EQ(fields::decimalText(dict, u"v"), QString::fromUtf8(c.decimalText));
    EXPECT_EQ(fields::integer(dict, u"v"), c.integer);
    EXPECT_EQ(fields::readableInteger(dict, u"v"), c.readable);
}

INSTANTIATE_TEST_SUITE_P(Models, FieldKinds, ::testing::ValuesIn(kFieldCases), test::LabelName());

TEST(FieldKinds, LeadingIntegerReachesBothBounds)
{
    // "-9223372036854775808" reaches the minimum exactly, while one past the maximum clamps to it.
    // A plus sign is accepted, and a lone minus gives 0. In " x5" the first non-blank is not a
    // digit, so the parse stops at 0.
    EXPECT_EQ(fields::leadingInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(fields::leadingInteger(u"9223372036854775808"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(fields::leadingInteger(u"+5x"), 5);
    EXPECT_EQ(fields::leadingInteger(u"-"), 0);
    EXPECT_EQ(fields::leadingInteger(u" x5"), 0);
}

}  // namespace
