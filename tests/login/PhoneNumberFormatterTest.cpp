/*
 * Checks PhoneNumberFormatter's rule for partial input: empty, or an optionally signed whole
 * number of at most 11 characters. It then checks that a QLineEdit using the formatter as its
 * validator refuses inserts that break the rule.
 */
#include "login/PhoneNumberFormatter.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PhoneNumberFormatter, KeepsEmptyOrShortWholeIntegers)
{
    // A lone sign is refused, and so is a single space, while " 12" with a leading space is
    // accepted.
    const struct {
        QString input;
        bool valid;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("13800000000"), true},     // 11 characters
        {QStringLiteral("138000000001"), false},   // 12
        {QStringLiteral("-1380000000"), true},     // the sign counts as a character
        {QStringLiteral("+1"), true},
        {QStringLiteral("+"), false},
        {QStringLiteral("-"), false},
        {QStringLiteral("12a"), false},
        {QStringLiteral("1-2"), false},
        {QStringLiteral("1.5"), false},
        {QStringLiteral("１２"), false},  // full-width digits are not read
        {QStringLiteral(" 12"), true},
        {QStringLiteral(" "), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneNumberFormatter::isPartialStringValid(c.input), c.valid) << c.input.toStdString();
}

TEST(PhoneNumberFormatter, FieldRefusesTypingThatBreaksTheRule)
{
    QLineEdit field;
    field.setValidator(new PhoneNumberFormatter(&field));
    field.insert(QStringLiteral("1380000000"));
    // The refused "x" leaves the text unchanged. The two zeros that follow take it to the
    // 11-character limit.
    field.insert(QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("1380000000"));
    field.insert(QStringLiteral("0"));
    field.insert(QStringLiteral("0"));
    EXPECT_EQ(field.text(), QStringLiteral("13800000000"));
}

}  // namespace
}  // namespace velmora
