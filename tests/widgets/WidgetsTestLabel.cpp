/*
 * Tests PNLabel's measuring, drawing and archiving. Measurement is read through drawingRect and
 * intrinsicContentSize under different line counts and widths. Drawing is checked by rendering the
 * label onto a white or transparent image and reading its pixels. The archive is checked by
 * decoding maps with missing keys and by an encode-decode round trip, with the default application
 * font applied first so every size is measured in the same font.
 */
#include "widgets/PNLabel.h"
#include "widgets/UiTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace velmora;

namespace {

const QString kLongText = QStringLiteral("请确认摄像头、麦克风和扬声器均已连接并可以正常使用，然后点击下一步继续检测。");

// The rows of a rendered label that hold any dark (text) pixel.
std::pair<int, int> inkRows(const QImage& image)
{
    // Both stay -1 when no pixel is dark; the caller asserts on the first before using them.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel marks the row, so the scan skips the rest of it.
                break;
            }
        }
    }
    return {first, last};
}

QImage renderOnWhite(PNLabel& label)
{
    QImage image(label.size(), QImage::Format_ARGB32);
    // On a white start any dark pixel can only be text, which is what inkRows looks for.
    image.fill(Qt::white);
    label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { ui::applyDefaultFont(*qApp); }
};

TEST_F(LabelTest, AnyLineCountButZeroKeepsOneLine)
{
    PNLabel one;
    one.setText(kLongText);
    one.setPreferredMaxLayoutWidth(120);
    PNLabel three;
    three.setNumberOfLines(3);
    three.setText(kLongText);
    three.setPreferredMaxLayoutWidth(120);
    PNLabel wrapping;
    wrapping.setNumberOfLines(0);
    wrapping.setText(kLongText);
    wrapping.setPreferredMaxLayoutWidth(120);

    // Three lines measure like the default single line, so only zero lets the text wrap.
    EXPECT_EQ(three.drawingRect(), one.drawingRect());
    // A single line is not held to the 120 preferred width.
    EXPECT_GT(one.drawingRect().width(), 120);
    // One line sits on its baseline: the origin's y is the descent below it.
    EXPECT_GT(one.baselineOffsetFromBottom(), 0);

    EXPECT_LE(wrapping.drawingRect().width(), 120);
    // The long text must take at least three lines at this width; the three-pixel slack allows for
    // rounding of line heights.
    EXPECT_GE(wrapping.drawingRect().height(), 3 * one.drawingRect().height() - 3);
    EXPECT_EQ(wrapping.drawingRect().topLeft(), QPointF(0, 0));
    EXPECT_EQ(wrapping.intrinsicContentSize(), wrapping.drawingRect().size().toSize());
}

TEST_F(LabelTest, LineCountChangeWaitsForTheNextRemeasure)
{
    PNLabel label;
    label.setPreferredMaxLayoutWidth(100);
    label.setText(kLongText);
    const QRectF oneLine = label.drawingRect();
    label.setNumberOfLines(0);
    // Changing the line count alone keeps the old measurement. The alignment change that follows
    // triggers the remeasure that applies it.
    EXPECT_EQ(label.drawingRect(), oneLine);
    label.setTextAlignment(PNLabel::AlignmentCenter);
    EXPECT_NE(label.drawingRect(), oneLine);
    EXPECT_LE(label.drawingRect().width(), 100);
}

TEST_F(LabelTest, OneLineSitsOnTheBottomAndWrappedTextHangsFromTheTop)
{
    PNLabel label;
    label.resize(160, 80);
    label.setBackgroundColor(Qt::white);
    label.setText(kLongText);

    const auto [firstOne, lastOne] = inkRows(renderOnWhite(label));
    ASSERT_GE(firstOne, 0);
    // In the 80-high label, the single line's ink starts below row 50 and reaches row 70 or lower,
    // so it sits at the bottom.
    EXPECT_GT(firstOne, 50);
    EXPECT_GE(lastOne, 70);

    label.setNumberOfLines(0);
    label.setText(kLongText);  // remeasure
    const auto [firstWrapped, lastWrapped] = inkRows(renderOnWhite(label));
    EXPECT_LT(firstWrapped, 8);
    EXPECT_GT(lastWrapped - firstWrapped, 30);  // more than one line within the width
}

TEST_F(LabelTest, TranslucentBackgroundIsNotOpaqueAndFillsItsOwnPixels)
{
    PNLabel label;
    label.resize(40, 20);
    // A label is opaque by default; a half-alpha background makes it report not opaque.
    EXPECT_TRUE(label.isOpaque());
    const QColor half(255, 0, 0, 128);
    label.setBackgroundColor(half);
    EXPECT_FALSE(label.isOpaque());

    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor pixel = image.pixelColor(5, 5);
    // Drawn over a transparent image, the background keeps its own alpha of 128. Red allows 2 for
    // rounding.
    EXPECT_EQ(pixel.alpha(), 128);
    EXPECT_NEAR(pixel.red(), 255, 2);
    EXPECT_EQ(pixel.green(), 0);
}

TEST_F(LabelTest, MissingValuesFallBackToDefaults)
{
    PNLabel label;
    label.setTextColor(Qt::red);
    label.setTextColor(QColor());
    // An invalid colour resets the text colour to black instead of keeping red.
    EXPECT_EQ(label.textColor(), QColor(Qt::black));
    label.setBackgroundColor(QColor());
    EXPECT_EQ(label.backgroundColor(), PNLabel::defaultBackgroundColor());
    EXPECT_TRUE(label.drawingRect().isEmpty());  // no text at all

    label.setText(QStringLiteral("a"));
    label.setAttributedText(QStringLiteral("<b>b</b>"));
    // Plain and attributed text replace each other: setting one clears the other.
    EXPECT_FALSE(label.text().has_value());
    EXPECT_FALSE(label.drawingRect().isEmpty());
    label.setText(QStringLiteral("c"));
    EXPECT_FALSE(label.attributedText().has_value());
}

struct ArchiveCase {
    std::string name;
    QVariantMap stored;
    qint64 lines;
    qint64 alignment;
    quint64 lineBreak;
};

void PrintTo(const ArchiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelArchive : public LabelTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(LabelArchive, ReadsAbsentKeysAsDefaults)
{
    const ArchiveCase& c = GetParam();
    PNLabel label;
    label.decode(c.stored);
    EXPECT_EQ(label.numberOfLines(), c.lines);
    EXPECT_EQ(label.textAlignment(), c.alignment);
    EXPECT_EQ(label.lineBreakMode(), c.lineBreak);
    EXPECT_EQ(label.preferredMaxLayoutWidth(), 0.0);
    EXPECT_EQ(label.font(), PNLabel::defaultFont());
    EXPECT_EQ(label.textColor(), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LabelArchive,
    ::testing::Values(
        ArchiveCase{"NoLineCount", {{"textAlignment", 2}, {"lineBreakMode", 0}}, 1, 2, 0},
        ArchiveCase{"NoLineBreakMode", {{"numberOfLines", 0}}, 0, 0, 4},
        ArchiveCase{"Empty", {}, 1, 0, 4}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return info.param.name; });

TEST_F(LabelTest, ArchiveRoundTrip)
{
    PNLabel label;
    label.setText(QStringLiteral("考试"));
    label.setTextColor(Qt::white);
    label.setBackgroundColor(QColor(0, 0, 0, 0));
    label.setNumberOfLines(0);
    label.setTextAlignment(PNLabel::AlignmentCenter);
    label.setLineBreakMode(PNLabel::ByCharWrapping);
    label.setPreferredMaxLayoutWidth(88);

    PNLabel copy;
    copy.decode(label.encode());
    EXPECT_EQ(copy.text(), label.text());
    EXPECT_EQ(copy.textColor(), label.textColor());
    EXPECT_EQ(copy.backgroundColor(), label.backgroundColor());
    EXPECT_EQ(copy.numberOfLines(), 0);
    EXPECT_EQ(copy.textAlignment(), PNLabel::AlignmentCenter);
    EXPECT_EQ(copy.lineBreakMode(), PNLabel::ByCharWrapping);
    EXPECT_EQ(copy.preferredMaxLayoutWidth(), 88.0);
    // Equal drawing rects show that the decoded label measures its text the same way as the
    // original.
    EXPECT_EQ(copy.drawingRect(), label.drawingRect());
}

}  // namespace
