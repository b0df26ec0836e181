/*
 * Builds and updates one row of the environment check: a square icon label on the left and a
 * plain-text label after it. The static running, isExist and isNoExist each read the row's current
 * text and pass it through checktexts to get the next text, so a row is meant to go from
 * will-check to checking to a result in that order. Every change goes through display, which
 * records the icon name and colour, reloads the pixmap and resizes the text label to fit its text.
 */
#include "login/CheckView.h"

#include "login/CheckTexts.h"
#include "widgets/ColorHex.h"
#include "widgets/Icons.h"

#include <QFontMetrics>
#include <QLabel>

namespace velmora {

namespace {

constexpr quint32 kPlainColor = 0x1D2129;
constexpr quint32 kRunningColor = 0x165DFF;

QFont rowFont()
{
    QFont font(QStringLiteral("PingFangSC"));
    font.setPixelSize(12);
    return font;
}

}  // namespace

CheckView* CheckView::initWithFrame(const QRect& frame, const QString& name, QWidget* parent)
{
    return new CheckView(frame, name, parent);
}

CheckView::CheckView(const QRect& frame, const QString& name, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setGeometry(frame);
    const int h = frame.height();
    // The icon is a square as tall as the row, at its left edge.
    m_icon->setGeometry(0, 0, h, h);
    m_icon->setAlignment(Qt::AlignCenter);
    m_text->setFont(rowFont());
    // Item names come from the server: never read them as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The text starts 6 px after the icon. For the controller's rows (315 wide, 18 tall) it sits
    // at x 24 with width 281, until display resizes it.
    m_text->setGeometry(h + 6, 0, frame.width() - h - 16, h);
    // An empty icon name starts the row with no pixmap; see display.
    display(QString(), checktexts::willCheckText(name), ColorHex::colorWithRGB(kPlainColor));
}

QString CheckView::text() const
{
    return m_text->text();
}

void CheckView::running(CheckView* row)
{
    // The checking text is derived from whatever the row shows now, so this expects the will-check
    // text still to be there.
    row->display(QStringLiteral("Loading"), checktexts::checkingText(row->text()), ColorHex::colorWithRGB(kRunningColor));
}

void CheckView::isExist(CheckView* row)
{
    row->display(QStringLiteral("Error"), checktexts::foundText(row->text()), ColorHex::colorWithRGB(kPlainColor));
}

void CheckView::isNoExist(CheckView* row)
{
    row->display(QStringLiteral("Success"), checktexts::notFoundText(row->text()), ColorHex::colorWithRGB(kPlainColor));
}

void CheckView::display(const QString& iconName, const QString& text, const QColor& color)
{
    m_iconName = iconName;
    const int h = height();
    // An empty name clears the pixmap instead of loading an icon.
    m_icon->setPixmap(iconName.isEmpty() ? QPixmap() : icons::load(iconName, QSize(h, h)));
    m_textColor = color;
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    m_text->setText(text);
    // The text is as wide as it needs; the row clips what does not fit.
    m_text->resize(QFontMetrics(m_text->font()).horizontalAdvance(text) + 4, h);
}

}  // namespace velmora
