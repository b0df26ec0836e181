/*
 * Builds the fixed-frame widgets the way-in pages are assembled from. Each helper creates the
 * widget under the given parent, sets its frame and its font or style, and returns it, so the
 * parent's object tree owns and deletes it.
 */
#include "login/PageParts.h"

#include "widgets/ThreeStateButton.h"
#include "widgets/UiTheme.h"

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QWidget>

namespace velmora::pageparts {

QWidget* styledView(const char* name, const QRect& frame, const QString& style, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(frame);
    // A plain QWidget paints no style-sheet background without this attribute, so the style's
    // background colour would not show.
    view->setAttribute(Qt::WA_StyledBackground);
    // The selector is the object name, so the rule matches only this view and not the children it
    // takes later.
    view->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QString::fromLatin1(name), style));
    return view;
}

QLabel* textLabel(const QString& text, const QRect& frame, double points, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(frame);
    label->setFont(ui::systemFont(points));
    label->setTextFormat(Qt::PlainText);
    // The colour goes through the palette rather than a style sheet, so the label keeps the font
    // set just above.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

ThreeStateButton* button(const QString& title, const QRect& frame, QWidget* parent)
{
    auto* b = new ThreeStateButton(parent);
    b->setGeometry(frame);
    b->setFont(ui::systemFont(14));
    b->setTitle(title);
    return b;
}

}  // namespace velmora::pageparts
