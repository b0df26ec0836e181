/*
 * Draws plain text or Qt rich text in a widget of its own. drawingRect() measures the text once
 * and caches the result; paintEvent places the text by the measured origin; and every setter that
 * changes the layout clears the cache through textChanged(). A line count other than 0 keeps the
 * text on one elided line whose baseline sits near the bottom, while a line count of 0 wraps the
 * text from the top at the view's width. encode() and decode() move the settings to and from a
 * QVariantMap.
 */
#include "widgets/PNLabel.h"

#include "widgets/UiTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace velmora {

namespace {

// The width used for measuring when no preferred maximum is set, so lines break only at line
// breaks in the text.
constexpr double kUnlimited = 1.0e7;

// Any other value, AlignmentNatural included, falls back to left alignment.
Qt::Alignment horizontalAlignment(qint64 alignment)
{
    switch (alignment) {
    case PNLabel::AlignmentRight:
        return Qt::AlignRight;
    case PNLabel::AlignmentCenter:
        return Qt::AlignHCenter;
    case PNLabel::AlignmentJustified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// Word wrapping, character wrapping and clipping all map to no eliding.
Qt::TextElideMode elideMode(quint64 lineBreakMode)
{
    switch (lineBreakMode) {
    case PNLabel::ByTruncatingHead:
        return Qt::ElideLeft;
    case PNLabel::ByTruncatingTail:
        return Qt::ElideRight;
    case PNLabel::ByTruncatingMiddle:
        return Qt::ElideMiddle;
    default:
        return Qt::ElideNone;
    }
}

// A text as one line: line breaks count as blanks.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// Lays the text out over as many lines as the width allows, each line with the font's leading.
// Returns the size taken.
QSizeF layOut(QTextLayout& layout, const QString& text, const QFont& font, double width, qint64 alignment)
{
    QString wrapped = text;
    // QTextLayout does not break at '\n', but it does break at the Unicode line separator, so
    // every newline still starts a new line.
    wrapped.replace(u'\n', QChar::LineSeparator);
    layout.setText(wrapped);
    layout.setFont(font);
    QTextOption option(horizontalAlignment(alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    double y = 0;
    double widest = 0;
    layout.beginLayout();
    // createLine() returns an invalid line once all the text is placed, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The width reported is the widest natural line, not the width the lines were given.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

void prepareDocument(QTextDocument& document, const QString& richText, bool wraps, double width)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(PNLabel::defaultFont());
    document.setHtml(richText);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    // A width of 0 or less becomes -1, which leaves the document unbound so it lays out at its
    // natural width.
    document.setTextWidth(width > 0 ? width : -1);
}

double firstLineAscent(QTextDocument& document)
{
    // Uses the ascent of the first line of the first block; an empty document falls back to the
    // default font's ascent.
    const QTextLayout* layout = document.begin().layout();
    if (layout && layout->lineCount() > 0)
        return layout->lineAt(0).ascent();
    return QFontMetricsF(document.defaultFont()).ascent();
}

}  // namespace

PNLabel::PNLabel(QWidget* parent) : PNLabel(QRect(), parent) {}

PNLabel::PNLabel(const QRect& frame, QWidget* parent)
    : QWidget(parent), m_font(defaultFont()), m_backgroundColor(defaultBackgroundColor())
{
    QWidget::setFont(m_font);
    setGeometry(frame);
    // Qt may skip erasing the area only when the background is fully opaque; paintEvent fills
    // every pixel in that case.
    setAttribute(Qt::WA_OpaquePaintEvent, isOpaque());
}

QFont PNLabel::defaultFont()
{
    return ui::systemFont(12);
}

QColor PNLabel::defaultBackgroundColor()
{
    return ui::lightPalette().color(QPalette::Window);
}

void PNLabel::textChanged()
{
    invalidateIntrinsicContentSize();
    update();
}

void PNLabel::setText(const QString& text)
{
    m_text = text;
    m_attributedText.reset();
    textChanged();
}

void PNLabel::setAttributedText(const QString& richText)
{
    m_attributedText = richText;
    m_text.reset();
    textChanged();
}

void PNLabel::setFont(const QFont& font)
{
    m_font = font;
    QWidget::setFont(m_font);
    textChanged();
}

void PNLabel::setTextColor(const QColor& color)
{
    // An invalid colour, as decode gives for a missing key, falls back to black.
    m_textColor = color.isValid() ? color : QColor(Qt::black);
    update();
}

void PNLabel::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color.isValid() ? color : defaultBackgroundColor();
    setAttribute(Qt::WA_OpaquePaintEvent, isOpaque());
    update();
}

void PNLabel::setTextAlignment(qint64 alignment)
{
    m_textAlignment = alignment;
    textChanged();
}

void PNLabel::setLineBreakMode(quint64 mode)
{
    m_lineBreakMode = mode;
    textChanged();
}

void PNLabel::invalidateIntrinsicContentSize()
{
    // An empty rectangle marks the cache as stale; updateGeometry() makes layouts ask for
    // sizeHint() again.
    m_drawingRect = QRectF();
    updateGeometry();
}

QRectF PNLabel::drawingRect() const
{
    // Emptiness marks a stale cache, so a measurement with zero width or height, such as empty
    // text, is taken again on every call.
    if (!m_drawingRect.isEmpty())
        return m_drawingRect;

    // Measured bounds: x, y relative to the text origin (y up: a single line reaches below its
    // baseline by the descent), then width and height.
    QRectF bounds;
    if (m_text) {
        const QFontMetricsF metrics(m_font);
        if (wraps()) {
            QTextLayout layout;
            const double width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : kUnlimited;
            bounds = QRectF(QPointF(0, 0), layOut(layout, *m_text, m_font, width, m_textAlignment));
        } else {
            // A single line reaches the descent below its baseline and is one line spacing high.
            bounds = QRectF(0, -metrics.descent(), metrics.horizontalAdvance(oneLine(*m_text)), metrics.lineSpacing());
        }
    } else if (m_attributedText) {
        QTextDocument document;
        prepareDocument(document, *m_attributedText, wraps(), m_preferredMaxLayoutWidth);
        const QSizeF size(document.idealWidth(), document.size().height());
        // For one line of rich text, the part below the first baseline is the document height
        // minus the first line's ascent.
        const double descent = wraps() ? 0.0 : document.size().height() - firstLineAscent(document);
        bounds = QRectF(QPointF(0, wraps() ? 0.0 : -descent), size);
    } else {
        // With neither kind of text the empty rectangle is returned, so the intrinsic size is 0x0.
        return m_drawingRect;
    }

    // Offsets are negated and rounded up to whole points: a descent of 3.2 gives 4, and a width of
    // 57.3 gives 58. Adding 0.0 turns a negative zero from ceil into a plain zero.
    m_drawingRect = QRectF(std::ceil(-bounds.x()) + 0.0, std::ceil(-bounds.y()) + 0.0, std::ceil(bounds.width()),
                           std::ceil(bounds.height()));
    return m_drawingRect;
}

QSize PNLabel::intrinsicContentSize() const
{
    return drawingRect().size().toSize();
}

void PNLabel::paintEvent(QPaintEvent* /*event*/)
{
    // The whole area is filled, as the opaque-paint attribute requires when the alpha is 255.
    QPainter painter(this);
    // The label is its own layer: its background, translucent or not, is what the layer holds.
    painter.fillRect(rect(), m_backgroundColor);

    const QRectF measured = drawingRect();
    const double width = this->width();
    const double height = this->height();

    if (m_text) {
        painter.setFont(m_font);
        painter.setPen(m_textColor);
        if (wraps()) {
            QTextLayout layout;
            // Laid out again at the view's width, not the measured width, so lines break where the
            // view ends.
            layOut(layout, *m_text, m_font, width, m_textAlignment);
            // Lines hang from the top of the rectangle placed at the measured origin.
            layout.draw(&painter, QPointF(measured.x(), -measured.y()));
        } else {
            const QFontMetricsF metrics(m_font);
            // Elided to the view's width with the mode chosen by the line-break setting.
            const QString line = metrics.elidedText(oneLine(*m_text), elideMode(m_lineBreakMode), width);
            const double lineWidth = metrics.horizontalAdvance(line);
            double x = measured.x();
            const Qt::Alignment align = horizontalAlignment(m_textAlignment);
            if (align & Qt::AlignHCenter)
                x += (width - lineWidth) / 2;
            else if (align & Qt::AlignRight)
                x += width - lineWidth;
            painter.setClipRect(rect());
            // The baseline sits measured.y above the bottom: in a view 20 high with an offset of 4
            // it lands at 16.
            painter.drawText(QPointF(x, height - measured.y()), line);
        }
    } else if (m_attributedText) {
        QTextDocument document;
        prepareDocument(document, *m_attributedText, wraps(), width);
        // On one line, moving up by the first line's ascent puts the rich text's baseline where
        // plain text would sit.
        const double top = wraps() ? -measured.y() : height - measured.y() - firstLineAscent(document);
        painter.translate(measured.x(), top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, 0, width, height);
        document.documentLayout()->draw(&painter, context);
    }
}

QVariantMap PNLabel::encode() const
{
    QVariantMap archive;
    // Only one kind of text is stored, the plain text taking precedence.
    if (m_text)
        archive.insert(QStringLiteral("text"), *m_text);
    else if (m_attributedText)
        archive.insert(QStringLiteral("attributedText"), *m_attributedText);
    archive.insert(QStringLiteral("font"), m_font);
    archive.insert(QStringLiteral("textColor"), m_textColor);
    archive.insert(QStringLiteral("backgroundColor"), m_backgroundColor);
    archive.insert(QStringLiteral("numberOfLines"), m_numberOfLines);
    archive.insert(QStringLiteral("textAlignment"), m_textAlignment);
    archive.insert(QStringLiteral("lineBreakMode"), m_lineBreakMode);
    archive.insert(QStringLiteral("preferredMaxLayoutWidth"), m_preferredMaxLayoutWidth);
    return archive;
}

void PNLabel::decode(const QVariantMap& archive)
{
    if (archive.contains(QStringLiteral("text")))
        setText(archive.value(QStringLiteral("text")).toString());
    else if (archive.contains(QStringLiteral("attributedText")))
        setAttributedText(archive.value(QStringLiteral("attributedText")).toString());

    const QVariant font = archive.value(QStringLiteral("font"));
    // A missing or unconvertible font restores the default font.
    setFont(font.canConvert<QFont>() ? font.value<QFont>() : defaultFont());
    setTextColor(archive.value(QStringLiteral("textColor")).value<QColor>());
    setBackgroundColor(archive.value(QStringLiteral("backgroundColor")).value<QColor>());

    // Missing keys give one line, left alignment, tail truncation and no preferred width; these
    // are written directly, without their setters.
    m_numberOfLines = archive.value(QStringLiteral("numberOfLines"), qint64{1}).toLongLong();
    m_textAlignment = archive.value(QStringLiteral("textAlignment"), qint64{AlignmentLeft}).toLongLong();
    m_lineBreakMode = archive.value(QStringLiteral("lineBreakMode"), quint64{ByTruncatingTail}).toULongLong();
    m_preferredMaxLayoutWidth = archive.value(QStringLiteral("preferredMaxLayoutWidth"), 0.0).toDouble();
    // Called after the direct writes so that the cached measurement also reflects them.
    textChanged();
}

}  // namespace velmora
