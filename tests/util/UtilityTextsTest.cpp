/*
 * Tests the text helpers in UtilTools: splitting a millisecond span into countdown fields,
 * formatting the current wall time, producing upper-case UUIDs, writing and parsing JSON text, and
 * measuring text size. The clock and UUID tests install a fake through the shared setter before
 * calling the helper, so the helper reads that fake and not the real source.
 */
#include "platform/clock/FakeSystemClock.h"
#include "util/JsonText.h"
#include "util/UtilTools.h"
#include "runtime/UuidSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One millisecond span and the four texts it must split into: zero-padded to two digits, but wider
// when the count needs it.
struct CountdownCase {
    qint64 millis;
    const char* days;
    const char* hours;
    const char* minutes;
    const char* seconds;
};

TEST(UtilityCountdown, SplitsSpansAcrossBoundariesTruncating)
{
    // Unit sizes in milliseconds; d is 86,400,000.
    constexpr qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    // Each pair of cases straddles a unit boundary. m - 1 gives 59 seconds because the leftover
    // 999 ms is truncated, not rounded, and m itself carries into minutes. The last case shows
    // days are not capped at two digits: 123 days gives "123".
    const CountdownCase cases[] = {
        {0, "00", "00", "00", "00"},
        {999, "00", "00", "00", "00"},
        {s, "00", "00", "00", "01"},
        {m - 1, "00", "00", "00", "59"},
        {m, "00", "00", "01", "00"},
        {h - 1, "00", "00", "59", "59"},
        {h, "00", "01", "00", "00"},
        {d - 1, "00", "23", "59", "59"},
        {d, "01", "00", "00", "00"},
        {d + h + m + s, "01", "01", "01", "01"},
        {2 * d + 5 * h + 7 * m + 9 * s + 999, "02", "05", "07", "09"},
        {123 * d, "123", "00", "00", "00"},
    };
    for (const CountdownCase& c : cases) {
        // Tags each failure with the span that produced it.
        SCOPED_TRACE(c.millis);
        EXPECT_EQ(UtilTools::getDayByChazhi(c.millis), QLatin1String(c.days));
        EXPECT_EQ(UtilTools::getHourByChazhi(c.millis), QLatin1String(c.hours));
        EXPECT_EQ(UtilTools::getMinuteByChazhi(c.millis), QLatin1String(c.minutes));
        EXPECT_EQ(UtilTools::getSecondByChazhi(c.millis), QLatin1String(c.seconds));
    }
}

class UtilityClock : public ::testing::Test {
protected:
    // Installing the fake before each test makes getCurrentTimes read the fake's wall time instead
    // of the real clock.
    void SetUp() override { platform::SystemClock::setShared(&clock); }
    platform::FakeSystemClock clock;
};

TEST_F(UtilityClock, CurrentTimeUsesCalendarYearAnd24HourClock)
{
    // The fake is set from each local QDateTime's epoch milliseconds, so the expected text is
    // local time on a 24-hour clock with every field zero-padded.
    struct {
        QDateTime local;
        const char* text;
    } const cases[] = {
        // The week of 30 December 2024 belongs to week-year 2025.
        {QDateTime(QDate(2024, 12, 30), QTime(8, 5, 9)), "2024年12月30日 08:05:09"},
        {QDateTime(QDate(2025, 1, 2), QTime(23, 59, 59)), "2025年01月02日 23:59:59"},
    };
    for (const auto& c : cases) {
        clock.setWallMillis(c.local.toMSecsSinceEpoch());
        EXPECT_EQ(UtilTools::getCurrentTimes(), QString::fromUtf8(c.text));
    }
}

// Returns the same UUID on every call, so the formatted result can be compared exactly.
class FixedUuids final : public UuidSource {
public:
    QUuid generate() const override { return QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")); }
};

TEST(UtilityUuid, IsUpperCaseFromTheInstalledSource)
{
    FixedUuids fixed;
    UuidSource::setShared(&fixed);
    EXPECT_EQ(UtilTools::generate_UUID(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    // After the shared source is cleared, generate_UUID must still give values: two calls differ,
    // and each matches the brace-less upper-case 8-4-4-4-12 pattern.
    UuidSource::setShared(nullptr);

    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString first = UtilTools::generate_UUID();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, UtilTools::generate_UUID());
}

TEST(UtilityJson, PrettyAndSingleLineRoundTrip)
{
    // The id is 2^53 + 1, which a double cannot hold exactly, so the round trip shows it comes
    // back as the same 64-bit integer. The newline inside msg must come out escaped in the
    // single-line form.
    const QJsonObject object{{"code", 200}, {"msg", "成功\n第二行"}, {"data", QJsonArray{1, "x"}},
                             {"id", QJsonValue(qint64(9007199254740993))}};
    const QString pretty = UtilTools::dictionaryToJson(object);
    EXPECT_TRUE(pretty.contains(QLatin1Char('\n')));
    // arrayToJSONString is given the object too, and its output must hold no raw newline.
    const QString single = UtilTools::arrayToJSONString(object);
    EXPECT_FALSE(single.contains(QLatin1Char('\n')));

    for (const QString& text : {pretty, single}) {
        const std::optional<QJsonValue> back = UtilTools::jsonToDictionary(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->toObject(), object);
        EXPECT_EQ(back->toObject().value("id").toInteger(), qint64(9007199254740993));
    }
    // Parsing accepts any top-level JSON value, so an array comes back as well as an object.
    EXPECT_EQ(UtilTools::jsonToDictionary(QStringLiteral("[1,2]"))->toArray().size(), 2);
}

TEST(UtilityJson, BadInputGivesNothing)
{
    EXPECT_FALSE(UtilTools::jsonToDictionary(QStringLiteral("{\"a\":")).has_value());
    EXPECT_FALSE(UtilTools::jsonToDictionary(QString()).has_value());
    // A bare scalar cannot form a QJsonDocument, which holds only an object or an array, so
    // formatting it gives an empty string.
    EXPECT_TRUE(UtilTools::dictionaryToJson(QJsonValue(5)).isEmpty());
}

TEST(UtilityMeasure, WidthGrowsWithTextAndEmptyIsZero)
{
    // Empty text measures zero for width and for height.
    EXPECT_EQ(UtilTools::widthWithAutomic(20, 14, QString()), 0);
    EXPECT_EQ(UtilTools::HeightWithAutomic(100, 14, QString()), 0);
    const double one = UtilTools::widthWithAutomic(20, 14, QStringLiteral("检测"));
    EXPECT_GT(one, 0);
    // Doubling the text, or the second argument from 14 to 28, is checked against a factor of 1.5
    // rather than an exact doubling.
    EXPECT_GT(UtilTools::widthWithAutomic(20, 14, QStringLiteral("检测检测")), one * 1.5);
    EXPECT_GT(UtilTools::widthWithAutomic(20, 28, QStringLiteral("检测")), one * 1.5);

    const QString longText = QStringLiteral("远程监控需要使用您的摄像头 ").repeated(10);
    // A 100000 bound keeps the long text on one line; at 120 it must wrap to more than three times
    // that height.
    const double oneLine = UtilTools::HeightWithAutomic(100000, 14, longText);
    EXPECT_GT(UtilTools::HeightWithAutomic(120, 14, longText), oneLine * 3);
}

}  // namespace
}  // namespace velmora
