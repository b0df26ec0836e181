#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

namespace velmora {

// A drawn text label. It keeps to one line, sitting on the bottom of the view, unless its line
// count is 0; then it wraps from the top. The measured text rectangle is cached until the text,
// font, alignment or line-break mode changes.
class PNLabel : public QWidget {
    Q_OBJECT
public:
    enum TextAlignment : qint64 { AlignmentLeft = 0, AlignmentRight = 1, AlignmentCenter = 2, AlignmentJustified = 3, AlignmentNatural = 4 };
    enum LineBreakMode : quint64 {
        ByWordWrapping = 0,
        ByCharWrapping = 1,
        ByClipping = 2,
        ByTruncatingHead = 3,
        ByTruncatingTail = 4,
        ByTruncatingMiddle = 5,
    };

    explicit PNLabel(QWidget* parent = nullptr);
    PNLabel(const QRect& frame, QWidget* parent);

    // Plain text; clears the styled text.
    void setText(const QString& text);
    std::optional<QString> text() const { return m_text; }
    // Styled text as Qt rich text (HTML subset); used only when there is no plain text. Clears the text.
    void setAttributedText(const QString& richText);
    std::optional<QString> attributedText() const { return m_attributedText; }

    // An invalid font or colour restores the default.
    void setFont(const QFont& font);
    QFont font() const { return m_font; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }

    void setTextAlignment(qint64 alignment);
    qint64 textAlignment() const { return m_textAlignment; }
    void setLineBreakMode(quint64 mode);
    quint64 lineBreakMode() const { return m_lineBreakMode; }
    // Stored only: these take effect at the next measuring and drawing.
    void setNumberOfLines(qint64 lines) { m_numberOfLines = lines; }
    qint64 numberOfLines() const { return m_numberOfLines; }
    void setPreferredMaxLayoutWidth(double width) { m_preferredMaxLayoutWidth = width; }
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }

    // The measured text rectangle: origin (left inset, baseline offset from the bottom), size.
    QRectF drawingRect() const;
    QSize intrinsicContentSize() const;
    double baselineOffsetFromBottom() const { return drawingRect().y(); }
    bool isOpaque() const { return m_backgroundColor.alpha() == 255; }
    // Forgets the measured rectangle.
    void invalidateIntrinsicContentSize();

    QSize sizeHint() const override { return intrinsicContentSize(); }

    // Stored form, under the keys "text"/"attributedText", "font", "textColor", "backgroundColor",
    // "numberOfLines", "textAlignment", "lineBreakMode" and "preferredMaxLayoutWidth".
    QVariantMap encode() const;
    // Reads a stored form; absent keys give the defaults.
    void decode(const QVariantMap& archive);

    static QFont defaultFont();
    static QColor defaultBackgroundColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void textChanged();
    bool wraps() const { return m_numberOfLines == 0; }

    mutable QRectF m_drawingRect;
    std::optional<QString> m_text;
    std::optional<QString> m_attributedText;
    QFont m_font;
    QColor m_textColor = Qt::black;
    QColor m_backgroundColor;
    qint64 m_numberOfLines = 1;
    qint64 m_textAlignment = AlignmentLeft;
    quint64 m_lineBreakMode = ByTruncatingTail;
    double m_preferredMaxLayoutWidth = 0;
};

}  // namespace velmora
