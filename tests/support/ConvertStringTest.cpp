/*
 * Checks that ConvertString::toArrayOrNSDictionary turns bytes holding exactly one JSON value,
 * with optional blanks around it, into that value. Empty, partial, multi-value or trailing-text
 * input gives an undefined value instead. A second test checks that a 19-digit integer comes back
 * as an exact 64-bit number.
 */
#include "support/ConvertString.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora;

TEST(ConvertString, ParsesFragmentsAndRejectsWhatIsNotOneJsonValue)
{
    struct Case {
        const char* input;
        QJsonValue expected;
    };
    const QJsonValue none(QJsonValue::Undefined);
    const Case cases[] = {
        {"200", QJsonValue(200)},
        {" 200 ", QJsonValue(200)},
        {"9007199254740993", QJsonValue(qint64(9007199254740993))},
        {"\"x\"", QJsonValue("x")},
        {"null", QJsonValue(QJsonValue::Null)},
        {R"({"code":200,"data":{"a":[1,2]}})",
         QJsonObject{{"code", 200}, {"data", QJsonObject{{"a", QJsonArray{1, 2}}}}}},
        {"[1,\"b\"]", QJsonArray{1, "b"}},
        {"", none},
        {"   ", none},
        {"{", none},
        {"not json", none},
        {"1,2", none},
        {"1],[2", none},
        {"]", none},
        {"{\"a\":1} trailing", none},
    };
    for (const Case& c : cases) {
        const QJsonValue got = ConvertString::toArrayOrNSDictionary(QByteArray(c.input));
        EXPECT_EQ(got, c.expected) << "input: " << c.input;
        EXPECT_EQ(got.type(), c.expected.type()) << "input: " << c.input;
    }
    // A null QByteArray, as distinct from the empty-string row above, must also give undefined.
    EXPECT_TRUE(ConvertString::toArrayOrNSDictionary(QByteArray()).isUndefined());
}

TEST(ConvertString, KeepsLargeIdentifiersExact)
{
    const QJsonValue got = ConvertString::toArrayOrNSDictionary("{\"id\":1234567890123456789}");
    EXPECT_EQ(got.toObject().value("id").toInteger(), 1234567890123456789LL);
}
